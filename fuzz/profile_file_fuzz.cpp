// The profile file's reader over arbitrary text, and what a profile it
// accepts is then used for: a profile read keeps the rules, saves to a text
// that reads back the same, plans, and runs on a virtual clock without
// hanging. The same text is also read as a run's journal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "profiles/profile_engine.h"
#include "profiles/profile_file.h"
#include "profiles/profile_journal.h"
#include "profiles/profile_plan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  ProfileJournal journal;
  std::string error;
  if (!ParseJournal(text, &journal, &error) && error.empty()) std::abort();

  Profile p;
  if (!ParseProfile(text, &p, &error)) {
    if (error.empty()) std::abort();  // every refusal has its reason
    return 0;
  }
  if (!CheckProfile(p).empty()) std::abort();
  const std::string saved = ProfileText(p);
  Profile again;
  if (!ParseProfile(saved, &again, &error) || ProfileText(again) != saved) std::abort();

  (void)PlanText(p, 25, 200);
  ProfileEngine engine(p);
  Reading r;
  r.setValue = 25;
  r.processValue = 30;
  engine.Start(r);
  for (int i = 1; i <= 40; ++i) {
    r.time = i * 97.0;
    r.processValue = static_cast<float>(engine.Status().setPoint + (i % 7) - 3);
    engine.Step(r);
    if (i == 10) engine.Hold(r.time);
    if (i == 12) engine.Resume(r.time);
    if (i == 20) engine.Advance(r.time);
  }
  (void)engine.PlannedCurve(200);
  (void)engine.TakeEvents();
  // After an outage, as a journal would take it up.
  ProfileEngine recovered(p);
  recovered.Recover(engine.Position(), engine.Paused(), r, 100);
  r.time += 60;
  recovered.Step(r);
  return 0;
}

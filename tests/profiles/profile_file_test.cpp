// The profile file: what a good file holds, every fault told with its JSON
// path and reason, unknown keys kept through a save, no small limit on
// segments, numbers with a point whatever the locale, files read and
// written in one piece.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "profile_fixture.h"
#include "profiles/profile_file.h"
#include "support/temp_dir.h"

namespace {

using profile_testing::Json;
using profile_testing::Parse;

// The engine tests run this same example and count on its numbers: from 25 °C to the 150 °C target
// at 5 °C/min makes the 1500 s they expect of segment 1. A change to the example file has to be
// followed in both places.
TEST(ProfileFile, TheExampleReadsAsWritten) {
  Profile p;
  std::string error;
  ASSERT_TRUE(LoadProfileFile(TR_EXAMPLES_DIR "/anneal-450.json", &p, &error)) << error;
  EXPECT_EQ(p.name, "Anneal 450");
  EXPECT_TRUE(p.celsius);
  EXPECT_EQ(p.start, START_PV);
  EXPECT_EQ(p.holdbackOn, HOLDBACK_SOAK);
  EXPECT_EQ(p.holdbackBand, 5.0);
  EXPECT_EQ(p.cycles, 1);
  EXPECT_EQ(p.recovery, RECOVERY_RAMP_BACK);
  EXPECT_EQ(p.maxOutageS, 3600);
  // An ASSERT, since the lines below index the list; with fewer segments they would read past its
  // end.
  ASSERT_EQ(p.segments.size(), 5u);
  EXPECT_EQ(p.segments[0].type, SEGMENT_RAMP_RATE);
  EXPECT_EQ(p.segments[0].target, 150.0);
  EXPECT_EQ(p.segments[0].ratePerMin, 5.0);
  EXPECT_EQ(p.segments[1].type, SEGMENT_SOAK);
  EXPECT_EQ(p.segments[1].note, "open the vent");
  EXPECT_EQ(p.segments[2].type, SEGMENT_RAMP_TIME);
  EXPECT_EQ(p.segments[2].durationS, 3600);
  EXPECT_EQ(p.segments[3].type, SEGMENT_STEP);
  EXPECT_EQ(p.end, END_HOLD);
}

// The extra members are empty here, so the profile has no holdback, recovery or end object at all.
// That differs from an object present but incomplete: the next test has a recovery without a
// policy, and a holdback without a band, refused.
TEST(ProfileFile, OptionalPartsTakeTheirDefaults) {
  const Profile p = Parse(Json("", R"({"type": "step", "target": 100})"));
  EXPECT_EQ(p.start, START_PV);
  EXPECT_EQ(p.holdbackOn, HOLDBACK_OFF);
  EXPECT_EQ(p.cycles, 1);
  EXPECT_EQ(p.recovery, RECOVERY_HOLD);
  EXPECT_EQ(p.maxOutageS, 3600);
  EXPECT_EQ(p.end, END_HOLD);
}

// Each fault is told with its place in the file and what is wrong there.
TEST(ProfileFile, ABadFileIsRefusedWithThePathAndTheReason) {
  // Two good segments to build the cases from, so that a case fails for its own fault and not for
  // the segments around it.
  const std::string ramp = R"({"type": "ramp-rate", "target": 150, "rate_per_min": 5})";
  const std::string soak = R"({"type": "soak", "duration_s": 60})";
  // Some cases hold more than one fault and so fix the order of the checks: an empty or absent
  // segments list goes untold while the version is wrong. Paths count from 0, so segments[2] is
  // the third segment. Limits are told in the profile's own unit: 25 to 450 °C is 77 to 842 °F, so
  // a target of 50 passes in °C and fails in °F. The split before "C" in the degree texts is
  // needed, because C is a hex digit and would be read into the \xB0 escape.
  const struct {
    std::string json, error;
  } cases[] = {
      {"{\"format\": ", "line 1, column 12: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
      {"[1, 2]", "the file must hold one JSON object"},
      {R"({"version": 1, "unit": "C", "segments": [{"type": "step", "target": 50}]})", "format: must be \"tr5120-profile\""},
      {R"({"format": "tr5120-profile", "unit": "C", "segments": []})", "version: missing"},
      {R"({"format": "tr5120-profile", "version": 2, "unit": "C"})", "version: 2 is newer than this program reads (1)"},
      {R"({"format": "tr5120-profile", "version": "1", "unit": "C"})", "version: must be 1"},
      {Json("", ramp, "K"), "unit: must be \"C\" or \"F\""},
      {Json(R"("start": "now")", ramp), "start: must be \"pv\", \"sv\" or a temperature"},
      {Json(R"("start": 500)", ramp), "start: 500 is outside the set value range, 25 to 450 \xC2\xB0" "C"},
      {Json(R"("holdback": {"on": "sometimes", "band": 5})", ramp),
       "holdback.on: must be \"off\", \"ramp\", \"soak\" or \"both\""},
      {Json(R"("holdback": {"on": "soak"})", ramp), "holdback.band: missing"},
      {Json(R"("holdback": {"on": "soak", "band": 0})", ramp), "holdback.band: must be > 0"},
      {Json(R"("holdback": 5)", ramp), "holdback: must be an object with \"on\" and \"band\""},
      {Json(R"("cycles": -1)", ramp), "cycles: must be a whole number from 0 (until stopped) to 1000000"},
      {Json(R"("cycles": 1.5)", ramp), "cycles: must be a whole number from 0 (until stopped) to 1000000"},
      {Json(R"("recovery": {"policy": "retry"})", ramp),
       "recovery.policy: must be \"continue\", \"ramp-back\", \"hold\" or \"abort\""},
      {Json(R"("recovery": {"max_outage_s": 60})", ramp),
       "recovery.policy: missing (\"continue\", \"ramp-back\", \"hold\" or \"abort\")"},
      {Json(R"("recovery": {"policy": "hold", "max_outage_s": -5})", ramp), "recovery.max_outage_s: must be >= 0"},
      {R"({"format": "tr5120-profile", "version": 1, "unit": "C"})", "segments: missing"},
      {Json("", ""), "segments: must be a list of at least one segment"},
      {Json("", ramp + ", " + soak + R"(, {"type": "ramp-rate", "target": 200, "rate_per_min": 0})"),
       "segments[2].rate_per_min: must be > 0"},
      {Json("", R"({"type": "hold", "duration_s": 60})"),
       "segments[0].type: must be \"ramp-rate\", \"ramp-time\", \"step\" or \"soak\""},
      {Json("", R"(7)"), "segments[0]: must be an object with a \"type\""},
      {Json("", ramp + R"(, {"type": "ramp-time", "duration_s": 60})"), "segments[1].target: missing"},
      {Json("", R"({"type": "step", "target": "hot"})"), "segments[0].target: must be a number"},
      {Json("", R"({"type": "step", "target": 500})"),
       "segments[0].target: 500 is outside the set value range, 25 to 450 \xC2\xB0" "C"},
      {Json("", R"({"type": "step", "target": 50})", "F"),
       "segments[0].target: 50 is outside the set value range, 77 to 842 \xC2\xB0" "F"},
      {Json("", R"({"type": "ramp-time", "target": 100, "duration_s": 0})"), "segments[0].duration_s: must be > 0"},
      {Json("", R"({"type": "soak", "duration_s": 1e9})"), "segments[0].duration_s: must be at most 31536000"},
      {Json("", ramp + R"(, {"type": "soak", "duration_s": 60, "target": 100})"),
       "segments[1].target: a soak segment has none"},
      {Json("", R"({"type": "step", "target": 100, "duration_s": 60})"),
       "segments[0].duration_s: a step segment has none"},
      {Json("", R"({"type": "step", "target": 100, "note": 5})"), "segments[0].note: must be text"},
      {Json(R"("end": {"action": "cool"})", ramp), "end.action: must be \"hold\", \"stop\" or {\"set\": temperature}"},
      {Json(R"("end": {"action": {"set": 1000}})", ramp),
       "end.action.set: 1000 is outside the set value range, 25 to 450 \xC2\xB0" "C"},
      {Json(R"("cycles": 0)", R"({"type": "step", "target": 100}, {"type": "step", "target": 200})"),
       "cycles: a profile that repeats needs a segment that takes time"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.json);
    // Fresh for each case, so a message left by the case before can't pass for this one's.
    Profile p;
    std::string error;
    EXPECT_FALSE(ParseProfile(c.json, &p, &error));
    // The whole text is compared, so rewording a message means changing its case too. Columns
    // count from 1: the first case has 11 characters and ends too early at column 12.
    EXPECT_EQ(error, c.error);
  }
}

// A file made by a newer tool or annotated by hand loses nothing on a save.
TEST(ProfileFile, UnknownKeysAreKeptOnSave) {
  // Unknown keys sit at every level the format has: the top, holdback, recovery, end and a
  // segment, with a list and an object among the values. "colour" appears twice with different
  // values, so losing either one is noticed.
  const std::string json = Json(
      R"("colour": "red", "holdback": {"on": "ramp", "band": 2.5, "why": "slow furnace"},
         "recovery": {"policy": "continue", "max_outage_s": 120, "seen": [1, 2]},
         "end": {"action": {"set": 30}, "alarm": true}, "author": {"name": "Ann", "shift": 2})",
      R"({"type": "ramp-rate", "target": 150, "rate_per_min": 2.5, "colour": "#ff0000"},
         {"type": "soak", "duration_s": 90, "note": "vent open"})");
  const Profile p = Parse(json);
  // ProfileText gets nothing but the Profile, so the unknown keys have to travel inside it from
  // the parse to the save.
  const std::string saved = ProfileText(p);
  for (const char *kept : {R"("colour": "red")", R"("why": "slow furnace")", R"("seen": [)", R"("alarm": true)",
                           R"("shift": 2)", R"("colour": "#ff0000")"})
    EXPECT_NE(saved.find(kept), std::string::npos) << kept << " lost in\n" << saved;
  // Read back, it is the same profile, and saves to the same text.
  const Profile again = Parse(saved);
  // A second save must add, drop or reorder nothing, or a file would change each time it is opened
  // and saved.
  EXPECT_EQ(ProfileText(again), saved);
  EXPECT_EQ(again.holdbackBand, 2.5);
  EXPECT_EQ(again.end, END_SET);
  EXPECT_EQ(again.endValue, 30);
  EXPECT_EQ(again.segments[1].note, "vent open");
}

// Controllers hold 16 segments; a PC has no reason to stop there.
TEST(ProfileFile, ThereIsNoSmallLimitOnSegments) {
  std::string segments;
  // Targets run from 100 to 299 (i = 250 gives 150), inside the set value range, so only the count
  // is put to the test.
  for (int i = 0; i < 5000; ++i)
    segments += std::string(i ? ", " : "") + R"({"type": "ramp-time", "target": )" + std::to_string(100 + i % 200) +
                R"(, "duration_s": 30})";
  const Profile p = Parse(Json("", segments));
  EXPECT_EQ(p.segments.size(), 5000u);
}

// Numbers with a point, read and written, whatever the desktop's locale.
TEST(ProfileFile, ACommaLocaleChangesNothing) {
  // Called with null, setlocale only asks. The answer is copied because later setlocale calls may
  // overwrite the string it points to.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  // The name POSIX gives the German locale, and the names Windows gives it.
  bool comma = false;
  // The first name that works ends the attempts, since || skips the remaining calls; a name that
  // fails leaves the locale as it was.
  for (const char *name : {"de_DE.UTF-8", "de-DE", "German_Germany.1252"})
    comma = comma || std::setlocale(LC_NUMERIC, name) != nullptr;
  ASSERT_TRUE(comma) << "no German locale is installed";
  // Without a comma in force the checks below would pass and prove nothing.
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
  const Profile p = Parse(Json(R"("holdback": {"on": "both", "band": 1.5})",
                               R"({"type": "ramp-rate", "target": 150.5, "rate_per_min": 2.25})"));
  const std::string text = ProfileText(p);
  // The locale belongs to the whole process, so it is put back once both the parse and the save
  // have run under the comma, before the results are checked.
  std::setlocale(LC_NUMERIC, saved.c_str());
  // 150.5, 2.25 and 1.5 are exact in binary, so they can be compared for equality. A reader that
  // followed the locale would stop at the point and give 150.
  EXPECT_EQ(p.segments[0].target, 150.5);
  EXPECT_EQ(p.segments[0].ratePerMin, 2.25);
  EXPECT_NE(text.find("\"rate_per_min\": 2.25"), std::string::npos) << text;
  EXPECT_NE(text.find("\"band\": 1.5"), std::string::npos) << text;
}

TEST(ProfileFile, FilesAreReadAndWrittenWhole) {
  testing_support::TempDir dir("tr-profile-file");
  const std::string path = (dir.Path() / "p.json").string();
  const Profile p = Parse(Json(R"("name": "Bake", "start": 60)", R"({"type": "soak", "duration_s": 600})"));
  ASSERT_EQ(SaveProfileFile(path, p), 0);
  Profile back;
  std::string error, content;
  ASSERT_TRUE(LoadProfileFile(path, &back, &error, &content)) << error;
  EXPECT_EQ(ProfileText(back), ProfileText(p));
  // The content handed back is the file's text as it stands on disk; the run journal's hash is
  // taken from it.
  EXPECT_EQ(content, ProfileText(p));

  EXPECT_FALSE(LoadProfileFile((dir.Path() / "none.json").string(), &back, &error));
  EXPECT_EQ(error, "cannot be read: No such file or directory");
  // One byte over the limit. Blanks are no JSON either, so the message expected below shows that
  // the size is checked before the parse.
  testing_support::WriteFile(dir.Path() / "big.json", std::string(PROFILE_FILE_MAX_SIZE + 1, ' '));
  EXPECT_FALSE(LoadProfileFile((dir.Path() / "big.json").string(), &back, &error));
  EXPECT_EQ(error, "larger than 4 MiB: no profile file");
}

// The two fixed results pin the function itself, not just that it tells texts apart: a journal on
// disk carries this hash, and a changed function would no longer give the value stored by an
// earlier run.
TEST(ProfileFile, TheHashTellsFilesApart) {
  EXPECT_EQ(ProfileContentHash(""), "cbf29ce484222325");
  EXPECT_EQ(ProfileContentHash("a"), "af63dc4c8601ec8c");
  EXPECT_NE(ProfileContentHash("{\"x\": 1}"), ProfileContentHash("{\"x\": 2}"));
}

}  // namespace

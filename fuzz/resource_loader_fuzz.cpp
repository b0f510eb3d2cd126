// The resource loader over arbitrary file content: it either builds a panel
// (which then discards cleanly) or refuses with a negative code, and never
// leaves a half-built panel in the model. Seed corpus: resources/*.uir.
// Run with -close_fd_mask=2 to keep the loader's one-line refusals quiet.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/panels/model_access.h"
#include "runtime/panels/resource_loader.h"
#include "runtime/panels/userint.h"

namespace {

int Ctrl(int, int, int, void *, int, int) { return 0; }
void Menu(int, int, void *, int) {}

void Setup() {
  // A few names the seeds use, so that whole panels get built; the rest
  // exercise the unknown-callback path.
  for (const char *n : {"OkAbout", "GoCB", "QuitCB", "AppTimer", "Presets", "ChangeKnob", "ChangeSvEntry",
                        "MsgBoxEvents", "StatusCenterTimer", "PassOkCB", "PassCancelCB"})
    RegisterCtrlCallback(n, Ctrl);
  for (const char *n : {"MenuQuit", "MenuAbout"}) RegisterMenuCallback(n, Menu);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = (Setup(), true);
  (void)ready;
  const std::string text(reinterpret_cast<const char *>(data), size);
  for (int number = 1; number <= 7; ++number) {
    const int handle = ui::LoadPanelFromText(0, text, number, "fuzz.uir");
    if (handle > 0) {
      ui::PanelSnapshot snap;
      if (!ui::CopyPanel(handle, &snap)) std::abort();
      for (int id : snap.controls) {
        ui::ControlSnapshot c;
        if (!ui::CopyControl(handle, id, &c)) std::abort();
      }
      if (DiscardPanel(handle) != 0) std::abort();
    } else if (handle == 0) {
      std::abort();  // a handle is positive, a refusal negative
    }
    if (!ui::ListPanels().empty()) std::abort();  // nothing half-built stays behind
  }
  ui::TakeDirty();
  return 0;
}

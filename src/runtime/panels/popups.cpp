// Popups: the blocking message popups (also those asked for by other
// threads, shown on the user-interface thread while the asker waits), the
// folder and file choosers, their attendance at the session's end, installed
// modal panels, printing and pictures of controls.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "runtime/panels/event_core.h"
#include "runtime/panels/model_store.h"
#include "runtime/system/platform.h"
#include "runtime/system/threadpool.h"

using namespace ui::detail;
using ui::CancelAnswer;

namespace {

// A popup that nobody is there to answer.
bool UnattendedLocked(bool onUiThread) {
  // The caller holds the model lock, since the mode is shared state that SetPopupAttendance
  // changes. In the middle mode only popups asked for away from the user-interface thread count as
  // unanswerable.
  const int mode = E().popupAttendance;
  return mode == POPUPS_UNATTENDED || (mode == POPUPS_UNATTENDED_OTHER_THREADS && !onUiThread);
}

// Shows a popup: on the user-interface thread directly; from any other thread
// it is posted to the user-interface thread, which shows it without blocking
// its loop, while this thread waits for the answer holding no lock.
bool AskPopup(ui::PopupRequest request, ui::PopupResult *result) {
  // False means there is no front end, and then *result is left as it was. A popup that nobody can
  // answer still gives true, with the cancel answer in *result, so callers treat it like one the
  // operator dismissed.
  ui::FrontEnd *fe = ui::CurrentFrontEnd();
  if (!fe) return false;
  // Taken before the request is posted: inside the posted work the same call would name the
  // user-interface thread instead of the asker.
  request.askingThreadId = CmtGetCurrentThreadID();
  {
    // The lock covers only the look at the attendance mode and ends with this block. Showing the
    // popup blocks until it is answered, and a lock held that long would stop other users of the
    // model.
    auto lock = LockModel();
    if (UnattendedLocked(OnUiThread())) {
      *result = CancelAnswer(request);
      return true;
    }
  }
  if (OnUiThread()) {
    *result = fe->showPopup(request);
    return true;
  }
  request.fromOtherThread = true;
  // Shared between this thread and both callbacks below, so the wait object lives until the last
  // of them lets go of it, whichever finishes first.
  auto wait = std::make_shared<UiThreadWait>();
  wait->request = request;
  wait->popup = true;
  *result = RunOnUiThreadAndWait(wait, [wait] {
    // Looked up again because this runs later and on another thread, when the front end seen above
    // may be gone. The cancel answer is still needed then, or the asker would have nothing to wake
    // it.
    ui::FrontEnd *f = ui::CurrentFrontEnd();
    if (!f) {
      Answer(wait, CancelAnswer(wait->request));
      return;
    }
    f->showPopupAsync(wait->request, [wait](const ui::PopupResult &r) { Answer(wait, r); });
  });
  return true;
}

// A folder or file chosen by the operator: 1 and the path, 0 when cancelled.
int AskPathPopup(ui::PopupRequest request, const char *title, const char *okLabel, std::string *path) {
  // Checked before the popup is shown, so the operator is not asked for a path that has nowhere to
  // go.
  if (!path) return UIE_INVALID_TYPE;
  request.title = title ? title : "";
  request.buttons = {okLabel, "Cancel"};
  request.enterButton = 1;
  request.escapeButton = 2;
  ui::PopupResult result;
  if (!AskPopup(request, &result)) return UIE_NO_FRONT_END;
  // Confirming with an empty text counts as cancelled. In that case, and when there is no front
  // end, *path keeps its old content.
  if (result.button != 1 || result.text.empty()) return 0;
  *path = result.text;
  return 1;
}

// Work of the front end that belongs to the user-interface thread (printing,
// drawing a picture): run there, also when asked for by another thread, which
// waits. 0, or a negative UIE_* code whose reason GetUILErrorString gives.
int RunFrontEndJob(std::function<int(ui::FrontEnd *, std::string *)> job) {
  // An early way out when there is no front end at all; this path records no error text. On the
  // user-interface thread the job then runs directly, because waiting there for posted work would
  // block the very thread that must do it.
  ui::FrontEnd *fe = ui::CurrentFrontEnd();
  if (!fe) return UIE_NO_FRONT_END;
  std::string error;
  int code = 0;
  if (OnUiThread()) {
    code = job(fe, &error);
  } else {
    struct Outcome {
      // The code that stands if the posted work finds no front end and so never calls the job.
      int code = UIE_NO_FRONT_END;
      std::string error;
    };
    // Held by shared pointer, not by reference to this stack frame, so the posted work writes to
    // live memory however late it runs.
    auto outcome = std::make_shared<Outcome>();
    auto done = std::make_shared<UiThreadWait>();
    RunOnUiThreadAndWait(done, [done, outcome, job = std::move(job)] {
      if (ui::FrontEnd *f = ui::CurrentFrontEnd()) outcome->code = job(f, &outcome->error);
      Answer(done, {});
    });
    code = outcome->code;
    error = outcome->error;
  }
  // Only failures are recorded; a job that succeeds leaves the last recorded error untouched.
  if (code < 0) SetLastFrontEndError(code, error);
  return code;
}

}  // namespace

int MessagePopup(const char *title, const char *message) {
  return MessagePopupWithIcon(title, message, POPUP_ICON_INFORMATION);
}

int MessagePopupWithIcon(const char *title, const char *message, int icon) {
  ui::PopupRequest request;
  request.kind = ui::PopupRequest::Message;
  // An icon value that is neither error nor warning falls back to information rather than failing.
  request.icon = icon == POPUP_ICON_ERROR     ? ui::PopupRequest::Error
                 : icon == POPUP_ICON_WARNING ? ui::PopupRequest::Warning
                                              : ui::PopupRequest::Information;
  request.title = title ? title : "";
  request.message = message ? message : "";
  request.buttons = {"OK"};
  request.enterButton = 1;
  request.escapeButton = 1;
  ui::PopupResult result;
  return AskPopup(request, &result) ? 0 : UIE_NO_FRONT_END;
}

int ConfirmPopup(const char *title, const char *message) {
  ui::PopupRequest request;
  request.kind = ui::PopupRequest::Confirm;
  request.title = title ? title : "";
  request.message = message ? message : "";
  request.buttons = {"Yes", "No"};
  request.enterButton = 1;
  request.escapeButton = 2;
  ui::PopupResult result;
  if (!AskPopup(request, &result)) return UIE_NO_FRONT_END;
  // Any answer but the first button counts as No, so 1 is returned only for an explicit Yes. A
  // missing front end gives its own code above, which callers must tell apart from No.
  return result.button == 1 ? 1 : 0;
}

int GenericMessagePopup(const char *title, const char *message, const char *button1, const char *button2,
                        const char *button3, char *responseBuffer, int maxResponseLength, int /*buttonAlignment*/,
                        int /*activeControl*/, int enterButton, int escapeButton) {
  ui::PopupRequest request;
  request.kind = ui::PopupRequest::Generic;
  request.title = title ? title : "";
  request.message = message ? message : "";
  // Null and empty labels are skipped and the rest move up, so button numbers count the buttons
  // shown. With "Yes", "" and "No", the No button is number 2, in the result as well as in
  // enterButton and escapeButton.
  for (const char *b : {button1, button2, button3})
    if (b && *b) request.buttons.emplace_back(b);
  if (request.buttons.empty()) request.buttons.emplace_back("OK");
  const int n = static_cast<int>(request.buttons.size());
  // A text field needs both a buffer and a positive length. The buffer must have room for
  // maxResponseLength + 1 bytes, because the closing zero is written after up to maxResponseLength
  // bytes of text.
  request.hasTextField = responseBuffer != nullptr && maxResponseLength > 0;
  request.maxTextLength = request.hasTextField ? maxResponseLength : 0;
  // A number outside 1 to n becomes 0. With two buttons left after the skipping, an enterButton of
  // 3 ends up as 0.
  request.enterButton = enterButton >= 1 && enterButton <= n ? enterButton : 0;
  request.escapeButton = escapeButton >= 1 && escapeButton <= n ? escapeButton : 0;
  ui::PopupResult result;
  if (!AskPopup(request, &result)) return UIE_NO_FRONT_END;
  if (request.hasTextField) {
    std::string text = result.text;
    // The limit counts bytes, not characters. With a limit of 4, "abcé" takes 5 bytes; byte 4 is
    // the second half of the é, so the cut steps back to 3 and "abc" is stored.
    if (static_cast<int>(text.size()) > maxResponseLength) {
      // Cut at a character boundary so that the buffer holds valid UTF-8.
      std::size_t cut = static_cast<std::size_t>(maxResponseLength);
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      text.resize(cut);
    }
    std::copy(text.begin(), text.end(), responseBuffer);
    responseBuffer[text.size()] = '\0';
  }
  // Kept within 1 to n, so a button number cannot be mistaken for the error code of a missing
  // front end.
  return std::clamp(result.button, 1, n);
}

int SetPopupAttendance(int mode) {
  // The range check and the comparison below rely on the modes being numbered from attended up to
  // fully unattended.
  if (mode < POPUPS_ATTENDED || mode > POPUPS_UNATTENDED) return UIE_INVALID_TYPE;
  {
    auto lock = LockModel();
    auto &e = E();
    // Attendance only ever goes down: a request for the present mode or a more attended one
    // changes nothing and still returns 0.
    if (mode <= e.popupAttendance) return 0;
    e.popupAttendance = mode;
  }
  // Every popup waited for was asked for by another thread.
  CancelWaits(true);
  // The flag is true only in the fully unattended mode, the one in which popups of the
  // user-interface thread itself are no longer answered either.
  if (ui::FrontEnd *fe = ui::CurrentFrontEnd()) fe->cancelPopups(mode == POPUPS_UNATTENDED);
  return 0;
}

int InstallPopup(int panel) {
  auto lock = LockModel();
  Panel *p = FindPanelLocked(panel);
  if (!p) return UIE_INVALID_PANEL;
  p->visible = true;
  auto &stack = M().popupStack;
  // Installing a panel that is already on the stack moves it to the top, so no panel is listed
  // twice. With 3, 5, 7 on the stack, installing 5 gives 3, 7, 5.
  stack.erase(std::remove(stack.begin(), stack.end(), panel), stack.end());
  stack.push_back(panel);
  M().popupsChanged = true;
  MarkPanelLocked(panel);
  M().activePanel = panel;
  return 0;
}

int RemovePopup(int panel) {
  auto lock = LockModel();
  auto &stack = M().popupStack;
  if (stack.empty()) return UIE_INVALID_PANEL;
  // Panel 0 stands for the popup on top, the one installed last. A panel below the top can be
  // removed by its number, and the others keep their order.
  if (panel == 0) panel = stack.back();
  auto it = std::find(stack.begin(), stack.end(), panel);
  if (it == stack.end()) return UIE_INVALID_PANEL;
  stack.erase(it);
  M().popupsChanged = true;
  // The stack entry goes even when the panel itself can no longer be found; there is then nothing
  // to hide, and the call still succeeds.
  if (Panel *p = FindPanelLocked(panel)) {
    p->visible = false;
    MarkPanelLocked(panel);
  }
  return 0;
}

int PrintTextFile(const char *fileName, const char *outputFile) {
  if (!fileName || !*fileName) return UIE_FILE_NOT_FOUND;
  std::error_code ec;
  // The error_code overload keeps a bad path from throwing: such a path simply counts as not
  // found. The stored error is cleared so that the text of an earlier failure does not linger.
  if (!std::filesystem::is_regular_file(rt::PathFromUtf8(fileName), ec)) {
    SetLastFrontEndError(0, "");
    return UIE_FILE_NOT_FOUND;
  }
  if (outputFile && *outputFile) {
    // Printing to a file: the text as it would go to the printer.
    std::filesystem::copy_file(rt::PathFromUtf8(fileName), rt::PathFromUtf8(outputFile),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return ec ? UIE_PRINT_FAILED : 0;
  }
  // The name is copied into the job, so the work on the user-interface thread does not depend on
  // the caller's pointer.
  return RunFrontEndJob([path = std::string(fileName)](ui::FrontEnd *fe, std::string *error) {
    return fe->printTextFile(path, error);
  });
}

int DirSelectPopup(const char *defaultFolder, const char *title, std::string *folder) {
  ui::PopupRequest request;
  request.kind = ui::PopupRequest::SelectFolder;
  request.path = defaultFolder ? defaultFolder : "";
  return AskPathPopup(std::move(request), title, "Select", folder);
}

int OpenFolderWindow(const char *folder) {
  if (!folder || !*folder) return UIE_NO_FILE_MANAGER;
  return RunFrontEndJob([path = std::string(folder)](ui::FrontEnd *fe, std::string *error) {
    return fe->openFolder(path, error);
  });
}

int FileSavePopup(const char *defaultPath, const char *filter, const char *title, std::string *path) {
  ui::PopupRequest request;
  request.kind = ui::PopupRequest::SaveFile;
  request.path = defaultPath ? defaultPath : "";
  request.filter = filter ? filter : "";
  return AskPathPopup(std::move(request), title, "Save", path);
}

int FileSelectPopup(const char *defaultPath, const char *filter, const char *title, std::string *path) {
  ui::PopupRequest request;
  request.kind = ui::PopupRequest::OpenFile;
  request.path = defaultPath ? defaultPath : "";
  request.filter = filter ? filter : "";
  return AskPathPopup(std::move(request), title, "Open", path);
}

int SaveCtrlDisplayToFile(int panel, int control, const char *path) {
  if (!path || !*path) return UIE_FILE_WRITE;
  {
    auto lock = LockModel();
    // The control is checked under the lock, and the lock is released before the job is handed
    // over. Waiting for the user-interface thread with it held would deadlock as soon as that
    // thread needed the model.
    if (!FindControlLocked(panel, control)) return MissingControlLocked(panel);
  }
  return RunFrontEndJob([panel, control, file = std::string(path)](ui::FrontEnd *fe, std::string *error) {
    return fe->saveControlImage(panel, control, file, error);
  });
}

// What a front end (Qt windows, or the headless loop of the tests) offers the
// panel model. Exactly one front end is installed at a time; the thread that
// installs it becomes the user-interface thread.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ui {

struct PopupRequest {
  // SelectFolder, SaveFile and OpenFile answer with button 1 and the path in the
  // result's text, or with button 2 (cancel).
  enum Kind { Message, Confirm, Generic, SelectFolder, SaveFile, OpenFile };
  Kind kind = Message;
  // What the popup is about, by its icon (a question is a Confirm's).
  enum Icon { Information, Warning, Error };
  Icon icon = Information;
  std::string title;
  std::string message;
  std::vector<std::string> buttons;  // Message {"OK"}, Confirm {"Yes","No"}, Generic 1..3
  bool hasTextField = false;         // Generic with a response buffer
  int maxTextLength = 0;
  int enterButton = 1;  // 1-based; 0 none
  int escapeButton = 0;
  std::string path;              // SelectFolder: folder to start in; SaveFile, OpenFile: proposed file
  std::string filter;            // SaveFile: "PNG image (*.png)"
  bool fromOtherThread = false;  // asked for on a thread other than the UI thread
  int askingThreadId = 0;        // CmtGetCurrentThreadID of the asking thread
};

struct PopupResult {
  int button = 1;    // 1-based button index (Confirm: 1 yes, 2 no)
  std::string text;  // the text field's content
};

// The answer of a popup that nobody answers: its Escape button, or its last
// one (Confirm: "No"), never a silent "yes".
inline PopupResult CancelAnswer(const PopupRequest &request) {
  PopupResult r;
  r.button = request.escapeButton > 0 ? request.escapeButton
                                      : std::max<int>(1, static_cast<int>(request.buttons.size()));
  return r;
}

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // RunUserInterface: runs the loop on the UI thread until quit().
  virtual int run() = 0;
  virtual void quit(int code) = 0;
  // ProcessSystemEvents: runs what is pending now, on the UI thread.
  virtual void processEvents() = 0;
  // The model changed or an event was posted; any thread, never blocks.
  // May be called with the model lock held: it must not call into the model.
  virtual void wake() = 0;
  // A blocking popup on the UI thread; returns when answered.
  virtual PopupResult showPopup(const PopupRequest &request) = 0;
  // A popup asked for by another thread: shown without blocking the UI thread
  // (the operator can go on using the program); done() is called on the UI
  // thread with the answer, and the asking thread waits for that.
  virtual void showPopupAsync(const PopupRequest &request, std::function<void(const PopupResult &)> done) = 0;
  // Closes the popups on screen with their cancel answers: those asked for
  // by other threads, and with uiThreadToo also the UI thread's own (whose
  // callers then return). Any thread, never blocks.
  virtual void cancelPopups(bool uiThreadToo) = 0;
  // Prints a text file on the default printer: 0, or a negative UIE_* code
  // with a human-readable reason in *errorText.
  virtual int printTextFile(const std::string &path, std::string *errorText) = 0;
  // Writes a picture of a control as it is shown now to a PNG file (UI
  // thread): 0, or a negative UIE_* code with a reason in *errorText.
  virtual int saveControlImage(int panel, int control, const std::string &path, std::string *errorText) = 0;
  // Shows a folder in the desktop's file manager (UI thread): 0, or a
  // negative UIE_* code with a reason in *errorText.
  virtual int openFolder(const std::string &folder, std::string *errorText) = 0;
  // Puts every pending model change on screen now.
  virtual void flushRedraws() = 0;
  // Pixel size of text in a font. May be called on any thread, never with
  // the model lock held.
  virtual void measureText(const std::string &text, const std::string &font, int *height, int *width) = 0;
};

// Installs the front end (nullptr removes it); the calling thread becomes the
// user-interface thread.
void InstallFrontEnd(FrontEnd *frontEnd);
FrontEnd *CurrentFrontEnd();

}  // namespace ui

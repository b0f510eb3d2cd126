// The help viewer window: our HTML pages in a QTextBrowser. A help file name
// ("tr5120_prgmr.hlp") stands for the folder "help" beside the executable,
// which holds index.html (the contents) and the map from context numbers to
// pages: contexts.json ({"5": "settings.html"}), or, failing that, links of
// the contents page marked with the number (<a href="settings.html"
// data-context="5">).
#pragma once

#include <QString>
#include <QWidget>
#include <string>

class QTextBrowser;

namespace qtfe {

class HelpViewer : public QWidget {
 public:
  explicit HelpViewer(QWidget *parent = nullptr);
  QTextBrowser *browser() const { return browser_; }
  // The HELP_* commands; returns 0 (a missing file or page is told in the
  // window itself).
  int command(const std::string &helpFile, unsigned command, unsigned long context);
  // The folder the help files are looked up in (default: beside the executable).
  static void SetHelpRoot(const QString &dir);

 private:
  void showProblem(const QString &text);
  QTextBrowser *browser_;
};

// SystemHelp as the desktop front end answers it: opens, moves or closes the
// one help viewer window of the process.
int QtSystemHelp(const std::string &helpFile, unsigned command, unsigned long data);
// The viewer window while it is open (tests look at it), else nullptr.
HelpViewer *CurrentHelpViewer();

}  // namespace qtfe

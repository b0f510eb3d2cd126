/*
 * Resolves a help request, given as a file name, a command and a context number, to a local HTML
 * page and shows it in a single window. QtSystemHelp creates that window when needed, hands it the
 * request and brings it to the front, or closes it on HELP_QUIT. The file name picks a folder,
 * then the context number picks a page in it; if either lookup fails, a message takes the page's
 * place. The root folder and the window pointer are function-local statics shared by all callers.
 */
#include "runtime/qt/help_viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "runtime/qt/qt_text.h"
#include "runtime/system/utility.h"

namespace qtfe {

namespace {
QString &helpRoot() {
  static QString root;
  return root;
}
// The window deletes itself on closing; QPointer then turns null, so the next request builds a new
// window instead of using a dangling pointer.
QPointer<HelpViewer> &viewer() {
  static QPointer<HelpViewer> v;
  return v;
}

// The folder of pages that stands for a help file, or empty if none is known.
QString folderFor(const std::string &helpFile) {
  // "Docs/Setup.HLP" gives "setup", so on a case-sensitive file system the folder's name must be
  // in lower case.
  const QString base = QFileInfo(toQ(helpFile)).completeBaseName().toLower();
  if (base.isEmpty()) return {};
  const QString root = helpRoot().isEmpty() ? QCoreApplication::applicationDirPath() : helpRoot();
  // Our one help file is "tr5120_prgmr.hlp"; its pages live in "help". A
  // folder named like another help file would serve that file.
  const QStringList candidates = base == QLatin1String("tr5120_prgmr")
                                     ? QStringList{root + "/help", root + "/" + base}
                                     : QStringList{root + "/" + base};
  for (const QString &dir : candidates)
    if (QFileInfo::exists(dir + "/index.html")) return dir;
  return {};
}
}  // namespace

void HelpViewer::SetHelpRoot(const QString &dir) { helpRoot() = dir; }

HelpViewer::HelpViewer(QWidget *parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("TR5120 Programmer Help"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(true);
  layout->addWidget(browser_);
  resize(640, 520);
}

void HelpViewer::showProblem(const QString &text) {
  browser_->setSearchPaths({});
  browser_->setHtml(QStringLiteral("<h3>Help</h3><p>%1</p>").arg(text.toHtmlEscaped()));
}

int HelpViewer::command(const std::string &helpFile, unsigned command, unsigned long context) {
  const QString dir = folderFor(helpFile);
  const QString name = toQ(helpFile);
  if (dir.isEmpty()) {
    showProblem(QStringLiteral("The help file %1 could not be found.").arg(name));
    return 0;
  }
  browser_->setSearchPaths({dir});
  QString page = QStringLiteral("index.html");
  if (command == HELP_CONTEXT) {
    QFile map(dir + "/contexts.json");
    QString target;
    if (map.open(QIODevice::ReadOnly)) {
      // A malformed map, a missing number or a value that is not a string all leave target empty,
      // which leads to the search of the contents page below.
      const QJsonObject contexts = QJsonDocument::fromJson(map.readAll()).object();
      target = contexts.value(QString::number(context)).toString();
    }
    if (target.isEmpty()) {
      // Without a map file the contents page carries it: a link such as
      // <a href="settings.html" data-context="5"> names the page of topic 5.
      QFile index(dir + "/index.html");
      if (index.open(QIODevice::ReadOnly)) {
        const QString html = QString::fromUtf8(index.readAll());
        // The two alternatives accept the attributes in either order, hence two captures. For
        // context 5, href="settings.html#top" yields "settings.html", and the closing quote keeps
        // 5 from matching 50.
        const QRegularExpression link(
            QStringLiteral("<a\\s[^>]*href=\"([^\"#]+)[^\"]*\"[^>]*data-context=\"%1\"|"
                           "<a\\s[^>]*data-context=\"%1\"[^>]*href=\"([^\"#]+)")
                .arg(context),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = link.match(html);
        if (m.hasMatch()) target = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
      }
    }
    // The whole target is checked as a file name, so a map entry must not carry a "#" fragment.
    if (target.isEmpty() || !QFileInfo::exists(dir + "/" + target)) {
      showProblem(
          QStringLiteral("The help file %1 has no topic with context number %2.").arg(name).arg(context));
      return 0;
    }
    page = target;
  }
  browser_->setSource(QUrl::fromLocalFile(dir + "/" + page));
  return 0;
}

int QtSystemHelp(const std::string &helpFile, unsigned command, unsigned long data) {
  if (command == HELP_QUIT) {
    if (viewer()) viewer()->close();
    return 0;
  }
  // Other commands are turned down before a window is created for them.
  if (command != HELP_CONTENTS && command != HELP_CONTEXT) return -1;
  if (!viewer()) viewer() = new HelpViewer;
  const int rc = viewer()->command(helpFile, command, data);
  viewer()->show();
  viewer()->raise();
  viewer()->activateWindow();
  return rc;
}

HelpViewer *CurrentHelpViewer() { return viewer().data(); }

}  // namespace qtfe

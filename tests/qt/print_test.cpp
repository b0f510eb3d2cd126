// Printing through Qt Print Support on a real CUPS PDF printer, and the
// error when no default printer is set up.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>

#include "qt/qt_test_support.h"
#include "runtime/qt/printing.h"
#include "runtime/panels/userint.h"

namespace {

using qttest::App;

int Sh(const QString &command) {
  return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
}

// Whether this machine has the print system the test needs at all.
std::string MissingPrintSystem() {
  if (QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/bin"}).isEmpty() ||
      QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/bin"}).isEmpty())
    return "cupsd or lpadmin is not installed";
  if (!QFileInfo::exists("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"))
    return "the cups-pdf printer driver is not installed";
  return {};
}

// The test's own PDF printer: a cups-pdf instance whose configuration sends
// its jobs to a spool folder of the test, never into anyone's home folder.
const char kPrinter[] = "TR5120_TEST_PDF";
const char kInstanceConf[] = "/etc/cups/cups-pdf-tr5120test.conf";
const char kOutDir[] = "/var/spool/cups-pdf-tr5120test";

// Starts cupsd (if it is not running) and adds the test's PDF printer.
// Returns an empty string when ready, else what went wrong.
std::string SetUpPdfPrinter() {
  QFile conf(kInstanceConf);
  if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      conf.write(QByteArray("Out ") + kOutDir + "\nLabel 0\n") < 0)
    return std::string("cannot write ") + kInstanceConf;
  conf.close();
  if (Sh("lpstat -r 2>/dev/null | grep -q 'is running'") != 0) {
    Sh("/usr/sbin/cupsd");
    for (int i = 0; i < 50 && Sh("lpstat -r 2>/dev/null | grep -q 'is running'") != 0; ++i)
      QThread::msleep(100);
  }
  if (Sh(QStringLiteral("lpstat -p %1 >/dev/null 2>&1").arg(kPrinter)) != 0 &&
      Sh(QStringLiteral("lpadmin -p %1 -v cups-pdf:/tr5120test -E "
                        "-P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd "
                        "-o pdftops-renderer-default=pdftocairo")
             .arg(kPrinter)) != 0)
    return "lpadmin could not add the PDF printer";
  // The CUPS client takes the default printer from PRINTER before any
  // lpoptions file: nothing is written to the user's printer options.
  qputenv("PRINTER", kPrinter);
  return {};
}

// A PDF another process writes is complete once it ends with its trailer
// ("%%EOF") and its size stays the same from one look to the next. The limit
// is generous real time, for a slow machine.
bool WaitUntilComplete(const QString &pdf) {
  qint64 lastSize = -1;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 30000) {
    QFile f(pdf);
    const qint64 size = QFileInfo(pdf).size();
    bool trailer = false;
    if (size > 0 && f.open(QIODevice::ReadOnly)) {
      f.seek(std::max<qint64>(0, size - 32));
      trailer = f.readAll().trimmed().endsWith("%%EOF");
    }
    if (trailer && size == lastSize) return true;
    lastSize = size;
    QThread::msleep(100);
  }
  return false;
}

TEST(QtPrinting, PrintsATextFileOnTheDefaultPrinter) {
  App();
  const std::string missing = MissingPrintSystem();
  if (!missing.empty()) GTEST_SKIP() << missing;
  const std::string why = SetUpPdfPrinter();
  ASSERT_TRUE(why.empty()) << why;
  ASSERT_EQ(QPrinterInfo::defaultPrinter().printerName(), QString::fromLatin1(kPrinter));

  QTemporaryDir dir;
  const QString name = QStringLiteral("tr5120_print_%1").arg(QCoreApplication::applicationPid());
  const QString path = dir.path() + "/" + name + ".txt";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "TR5120 Programmer -- History Events\r\n7/3 09:05 DONE: Monitoring started\r\n"
        "Set value 120.5 \xC2\xB0"
        "C\r\n");  // UTF-8, as hist.tmp holds it
  }
  std::string error = "untouched";
  ASSERT_EQ(qtfe::PrintTextFile(path.toStdString(), &error), 0) << error;
  EXPECT_TRUE(error.empty());

  // cups-pdf writes the job into its Out folder a moment later, named after the job.
  const QString out = QString::fromLatin1(kOutDir);
  QString pdf;
  QElapsedTimer t;
  t.start();
  while (pdf.isEmpty() && t.elapsed() < 30000) {
    for (const QFileInfo &fi : QDir(out).entryInfoList({"*" + name + "*.pdf"}, QDir::Files))
      if (fi.size() > 0) pdf = fi.filePath();
    if (pdf.isEmpty()) QThread::msleep(200);
  }
  ASSERT_FALSE(pdf.isEmpty()) << "no PDF appeared in " << out.toStdString();
  // cups-pdf is still writing it: wait until the file has its trailer and
  // has stopped growing between two looks.
  ASSERT_TRUE(WaitUntilComplete(pdf)) << pdf.toStdString() << " never stopped growing";
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(10000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(text.contains("TR5120 Programmer -- History Events")) << text.toStdString();
  EXPECT_TRUE(text.contains("7/3 09:05 DONE: Monitoring started")) << text.toStdString();
  EXPECT_TRUE(text.contains(QString::fromUtf8("120.5 \u00B0C"))) << text.toStdString();
  QFile::remove(pdf);
}

// The CUPS client library keeps the server it first talked to: the case
// without any printer runs in a child process that sees no print server.
TEST(QtPrinting, NoDefaultPrinterIsAClearError) {
  if (qEnvironmentVariableIsSet("TR_NO_PRINTER_CHILD")) {
    App();
    ASSERT_TRUE(QPrinterInfo::defaultPrinter().isNull());
    std::string error;
    EXPECT_EQ(qtfe::PrintTextFile("/etc/hostname", &error), UIE_PRINT_NO_PRINTER);
    EXPECT_EQ(error, "No default printer is set up.");
    return;
  }
  QTemporaryDir home;
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("TR_NO_PRINTER_CHILD", "1");
  env.remove("PRINTER");
  env.remove("LPDEST");
  env.insert("CUPS_SERVER", home.path() + "/no-cups.sock");  // nothing listens there
  env.insert("HOME", home.path());                           // no lpoptions default
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  child.start(QFileInfo("/proc/self/exe").symLinkTarget(),
              {"--gtest_filter=QtPrinting.NoDefaultPrinterIsAClearError"});
  ASSERT_TRUE(child.waitForFinished(30000));
  const QString out = QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

}  // namespace

#include "runtime/qt/file_dialogs.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

#include "runtime/panels/userint.h"
#include "runtime/qt/qt_text.h"

namespace qtfe {

bool ChoosesPath(const ui::PopupRequest &request) {
  return request.kind == ui::PopupRequest::SelectFolder || request.kind == ui::PopupRequest::SaveFile ||
         request.kind == ui::PopupRequest::OpenFile;
}

namespace {
// The folder itself, or the nearest one above it that is there: a chooser
// given a folder that does not exist (yet) would start in the working folder.
QString NearestFolder(const QString &path) {
  QString folder = path;
  while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
    const QString up = QFileInfo(folder).path();
    if (up == folder) break;
    folder = up;
  }
  return folder;
}
}  // namespace

QFileDialog *MakePathDialog(const ui::PopupRequest &request, QWidget *parent) {
  auto *dialog = new QFileDialog(parent, toQ(request.title));
  const QString path = toQ(request.path);
  if (request.kind == ui::PopupRequest::SelectFolder) {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(NearestFolder(path));
  } else if (request.kind == ui::PopupRequest::OpenFile) {
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    const QFileInfo start(path);
    dialog->setDirectory(start.isDir() ? start.absoluteFilePath() : start.absolutePath());
    if (!start.isDir()) dialog->selectFile(start.fileName());
    if (!request.filter.empty()) dialog->setNameFilter(toQ(request.filter));
  } else {
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    const QFileInfo proposed(path);
    dialog->setDirectory(NearestFolder(proposed.absolutePath()));
    dialog->selectFile(proposed.fileName());
    if (!request.filter.empty()) dialog->setNameFilter(toQ(request.filter));
    // The proposed name ends in the filter's extension; a typed one gets it.
    const QString suffix = proposed.suffix();
    if (!suffix.isEmpty()) dialog->setDefaultSuffix(suffix);
  }
  return dialog;
}

ui::PopupResult PathDialogResult(const QFileDialog &dialog, int dialogCode) {
  ui::PopupResult result;
  const QStringList chosen = dialog.selectedFiles();
  if (dialogCode != QDialog::Accepted || chosen.isEmpty()) {
    result.button = 2;
    return result;
  }
  result.button = 1;
  result.text = chosen.front().toStdString();
  return result;
}

int SaveWidgetImage(QWidget *widget, const std::string &path, std::string *errorText) {
  return SaveImage(widget->grab().toImage(), path, errorText);
}

int SaveImage(const QImage &image, const std::string &path, std::string *errorText) {
  // QSaveFile writes beside the file and renames it over the old one only
  // when everything was written: a full disk never leaves half a picture.
  QSaveFile file(toQ(path));
  QImageWriter writer(&file, "png");
  if (!file.open(QIODevice::WriteOnly) || !writer.write(image) || !file.commit()) {
    const QString why = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
    if (errorText) *errorText = why.toStdString();
    file.cancelWriting();
    return UIE_FILE_WRITE;
  }
  return 0;
}

}  // namespace qtfe

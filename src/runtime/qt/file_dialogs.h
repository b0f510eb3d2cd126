// The toolkit's folder and file choosers as Qt file dialogs, and pictures of
// controls written to PNG files.
#pragma once

#include <QFileDialog>
#include <QImage>
#include <string>

#include "runtime/panels/frontend.h"

class QWidget;

namespace qtfe {

// True for the popups that choose a path (SelectFolder, SaveFile).
bool ChoosesPath(const ui::PopupRequest &request);
// A dialog for such a request, not yet shown: it starts in the request's
// folder (SaveFile: with its file name proposed) and asks before an existing
// file is replaced.
QFileDialog *MakePathDialog(const ui::PopupRequest &request, QWidget *parent);
// The answer of a finished path dialog: button 1 and the path, or button 2.
ui::PopupResult PathDialogResult(const QFileDialog &dialog, int dialogCode);

// Writes what the widget shows now to a PNG file, replacing the file in one
// step. 0, or UIE_FILE_WRITE with a sentence for the operator in *errorText.
int SaveWidgetImage(QWidget *widget, const std::string &path, std::string *errorText);
// The same for a picture made some other way.
int SaveImage(const QImage &image, const std::string &path, std::string *errorText);

}  // namespace qtfe

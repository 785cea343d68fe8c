#pragma once
// The platform's open-file dialog, behind one function so that tests answer
// it without a real dialog.
#include <QString>
#include <functional>

class QWidget;

namespace dorv::desktop {

using OpenFileChooser = std::function<QString(QWidget* parent)>;

// Where the dialog opens: the project root (the setting `root`), or the
// home folder while there is none.
QString open_file_start_folder();
// The chosen file, or an empty text when the dialog was cancelled.
QString choose_open_file(QWidget* parent);
// Replaces the dialog for the whole program (tests); an empty function
// restores it.
void set_open_file_chooser(OpenFileChooser chooser);

}  // namespace dorv::desktop

#pragma once
// The logo and the version of the program.
#include <QDialog>
#include <optional>

namespace dorv::desktop {

// The version shown: the build's (from the project version) when there is
// one, else "0.0.5". Installed packages carry no version record of their own
// in this program, so the build's version is the first that can be found.
QString about_version_text(const std::optional<QString>& build_version);
// The version of this build.
QString build_version();

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  // No resource folder: no logo.
  AboutDialog(QWidget* parent, const std::optional<QString>& resources,
              const QString& version = about_version_text(build_version()));
};

}  // namespace dorv::desktop

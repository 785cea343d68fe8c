/*
 * Lays out the logo, a heading and the version, top to bottom. The version text is settled before
 * the constructor body runs: by default build_version() feeds about_version_text(), and a caller
 * that passes its own string bypasses both.
 */
#include "desktop/components/help/about_dialog.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/version.hpp"
#include "desktop/components/help/close_button.hpp"
#include "desktop/lib/app_resources.hpp"
#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

// An absent and an empty build version are treated alike: both fall through to the fixed text.
QString about_version_text(const std::optional<QString>& build_version) {
  if (build_version && !build_version->isEmpty()) return *build_version;
  return QStringLiteral("0.0.5");
}

// The length is passed along with the pointer, so the version text needs no terminating zero.
QString build_version() { return QString::fromUtf8(core::version.data(), static_cast<int>(core::version.size())); }

AboutDialog::AboutDialog(QWidget* parent, const std::optional<QString>& resources, const QString& version)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Dorv Desktop | About"));
  setGeometry(200, 20, 400, 300);
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignCenter);
  if (resources) {
    auto* logo = new QLabel(QStringLiteral("Dorv logo"));
    logo->setObjectName(QStringLiteral("logo"));
    const QPixmap picture = resource_picture(*resources, QStringLiteral("dorv_logo.png"), 100);
    // A null picture leaves the label with its text, so "Dorv logo" stands where the image would
    // have been.
    if (!picture.isNull()) logo->setPixmap(picture);
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
  }
  layout->addSpacing(10);
  auto* heading = new QLabel(QStringLiteral("About"));
  setCssClass(heading, QStringLiteral("chapter-title"));
  heading->setAlignment(Qt::AlignCenter);
  layout->addWidget(heading, 0, Qt::AlignHCenter);
  auto* row = new QHBoxLayout;
  row->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  auto* label = new QLabel(QStringLiteral("Version"));
  setCssClass(label, QStringLiteral("lbl-field"));
  auto* value = new QLabel(version);
  value->setObjectName(QStringLiteral("version"));
  row->addWidget(label);
  row->addWidget(value);
  layout->addLayout(row);
  add_close_button(this, layout);
}

}  // namespace dorv::desktop

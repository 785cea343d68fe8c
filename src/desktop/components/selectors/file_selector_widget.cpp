#include "desktop/components/selectors/file_selector_widget.hpp"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "controller/paths.hpp"
#include "core/errors.hpp"
#include "desktop/lib/display_path.hpp"
#include "desktop/lib/open_file_chooser.hpp"

namespace dorv::desktop {

FileSelectorWidget::FileSelectorWidget(const std::optional<QString>& file, const std::optional<QString>& root,
                                       controller::PathType path_type, bool display_read_only, QWidget* parent)
    : QWidget(parent), root_(root), path_type_(path_type) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  field_ = new QLineEdit;
  select_ = new QPushButton(QStringLiteral("Select"));
  layout->addWidget(field_);
  layout->addWidget(select_);
  setDisplayReadOnly(display_read_only);
  setValue(file.value_or(QString()));
  connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { take_typed(text); });
  connect(select_, &QPushButton::clicked, this, [this] { select(); });
}

void FileSelectorWidget::setValue(const QString& file) {
  file_ = file;
  refresh();
}

void FileSelectorWidget::setPathType(controller::PathType type) {
  path_type_ = type;
  refresh();
}

void FileSelectorWidget::setRoot(const std::optional<QString>& root) {
  root_ = root;
  refresh();
}

bool FileSelectorWidget::displayReadOnly() const { return field_->isReadOnly(); }

void FileSelectorWidget::setDisplayReadOnly(bool read_only) { field_->setReadOnly(read_only); }

QString FileSelectorWidget::displayPath() const { return field_->text(); }

void FileSelectorWidget::refresh() {
  QString shown;
  if (!file_.trimmed().isEmpty()) {
    shown = desktop::display_path(file_, path_type_, display_root());
  }
  // Leaves typed text alone unless the rule shows it differently.
  if (shown != field_->text()) field_->setText(shown);
}

std::optional<QString> FileSelectorWidget::display_root() const {
  // A blank root counts as none here.
  if (root_ && root_->trimmed().isEmpty()) return std::nullopt;
  return root_;
}

// Typing edits the value. With the absolute type the value is exactly the
// typed text; with the other types the text is read back through the root,
// so the value stays the file and the field is not rewritten under the cursor.
void FileSelectorWidget::take_typed(const QString& text) {
  if (text.trimmed().isEmpty()) {
    setValue(QString());
    return;
  }
  file_ = text;
  const auto root = display_root();
  if (path_type_ == controller::PathType::absolute || !root) return;
  try {
    const std::string base = root->toStdString();
    file_ = QString::fromStdString(controller::absolute_file_path(text.toStdString(), base, base));
  } catch (const core::Error&) {
    // Kept as typed.
  }
}

void FileSelectorWidget::select() {
  const QString file = choose_file ? choose_file(this) : choose_open_file(this);
  if (!file.isEmpty()) setValue(file);
}

}  // namespace dorv::desktop

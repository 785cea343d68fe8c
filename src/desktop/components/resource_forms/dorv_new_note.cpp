/*
 * Asks for a note's file name and, when built with content, its text, and carries both as JSON.
 * The constructor registers each field under the key that value() writes and setValue() reads, so
 * the three must agree. Without content the text box is never made, and both methods test for that
 * before touching it.
 */
#include "desktop/components/resource_forms/dorv_new_note.hpp"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/errors.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/plain_text.hpp"

namespace dorv::desktop {

DorvNewNote::DorvNewNote(bool with_content, QWidget* parent) : FormWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* fields = new QFormLayout;
  name_ = new QLineEdit;
  name_->setPlaceholderText(QStringLiteral("name.md"));
  name_->setToolTip(QStringLiteral("The note's file name in the _notes folder; \".md\" when it has no extension."));
  auto* label = new QLabel(QStringLiteral("File name"));
  setCssClass(label, QStringLiteral("bold"));
  fields->addRow(label, name_);
  layout->addLayout(fields);
  folder_ = plain_label();
  folder_->setWordWrap(true);
  folder_->hide();
  layout->addWidget(folder_);
  addCtrl(QStringLiteral("title"), name_);
  if (with_content) {
    content_ = new QPlainTextEdit;
    content_->setPlaceholderText(QStringLiteral("The note's text (Markdown)"));
    layout->addWidget(content_, 1);
    addCtrl(QStringLiteral("content"), content_);
  }
}

// An empty folder hides the line, so no bare "In" is left showing.
void DorvNewNote::setFolder(const QString& folder) {
  folder_->setText(QStringLiteral("In %1").arg(folder));
  folder_->setVisible(!folder.isEmpty());
}

// The name is trimmed before the check: " a.md " gives "a.md", while a name of spaces alone
// throws. The text goes out untrimmed.
core::Json DorvNewNote::value() const {
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) throw core::ValueError("A note needs a file name.");
  core::Json value = {{"title", name.toStdString()}};
  if (content_ != nullptr) value["content"] = content_->toPlainText().toStdString();
  return value;
}

// A key that is missing or holds no string leaves its field as it was, so a caller can set the
// name alone.
void DorvNewNote::setValue(const core::Json& value) {
  if (value.contains("title") && value["title"].is_string())
    name_->setText(QString::fromStdString(value["title"].get<std::string>()));
  if (content_ != nullptr && value.contains("content") && value["content"].is_string())
    content_->setPlainText(QString::fromStdString(value["content"].get<std::string>()));
}

}  // namespace dorv::desktop

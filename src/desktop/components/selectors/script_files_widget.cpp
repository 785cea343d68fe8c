/*
 * Keeps a list of script paths as rows of a text field, a Search button and a remove button. The
 * field itself holds the path, so value() reads the fields directly. Adding goes through
 * addScript(); removal goes through the grid, whose rowRemoved signal leads to onRowRemoved(),
 * where the row is reported and dropped from rows_. rows_ and the grid must keep the same order,
 * as the grid's row number is used as the index.
 */
#include "desktop/components/selectors/script_files_widget.hpp"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/errors.hpp"
#include "desktop/forms/dynamic_form_layout.hpp"
#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

using core::Json;

ScriptFilesWidget::ScriptFilesWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignTop);
  add_ = new QPushButton(QStringLiteral("Add Script"));
  layout->addWidget(add_);
  grid_ = new DynamicFormLayout;
  grid_->setColumnStretch(0, 1);
  layout->addLayout(grid_);

  connect(grid_, &DynamicFormLayout::rowRemoved, this, &ScriptFilesWidget::onRowRemoved);
  connect(add_, &QPushButton::clicked, this, [this] { addScript(); });
}

QString ScriptFilesWidget::addScript(const std::optional<QString>& path) {
  Row row;
  row.path = new QLineEdit(path.value_or(QString()));
  row.search = new QPushButton(QStringLiteral("Search"));
  row.remove = new QPushButton(QStringLiteral("X"));
  setCssClass(row.remove, QStringLiteral("btn-remove"));
  auto* file = new QHBoxLayout;
  file->setContentsMargins(0, 0, 0, 0);
  file->addWidget(row.path);
  file->addWidget(row.search);
  row.id = grid_->addRow({file, row.remove}, row.remove);
  rows_.push_back(row);

  // The field is captured rather than its index, which shifts when an earlier row is removed.
  QLineEdit* field = row.path;
  connect(row.search, &QPushButton::clicked, this, [this, field] {
    const QString chosen = QFileDialog::getOpenFileName(this);
    if (!chosen.isEmpty()) field->setText(chosen);
  });
  return row.id;
}

void ScriptFilesWidget::onRowRemoved(int grid_row) {
  const auto index = static_cast<std::size_t>(grid_row);
  if (grid_row < 0 || index >= rows_.size()) return;
  // The event is built before the erase, while the entry with the path field is still in rows_.
  FormEvent event{QStringLiteral("resource_removed"),
                  Json{{"type", "script"}, {"file", rows_[index].path->text().toStdString()}}};
  emit formEvent(event);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

Json ScriptFilesWidget::value() const {
  Json out = Json::array();
  for (const Row& row : rows_) out.push_back(row.path->text().toStdString());
  return out;
}

// Null clears the list. Old rows go out through removeRow(), so they are reported as removed
// before the new ones are added, and the loop relies on onRowRemoved() shrinking rows_ to end.
void ScriptFilesWidget::setValue(const Json& value) {
  if (!value.is_null() && !value.is_array()) throw core::TypeError("Script files must be a list of paths.");
  const Json list = value.is_null() ? Json::array() : value;
  // The whole list is checked before a row is touched, so a bad entry leaves the old rows in
  // place.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string())
      throw core::TypeError("Script file " + std::to_string(i + 1) + " is not a path: " + list[i].dump());
  }
  while (!rows_.empty()) grid_->removeRow(rows_.front().id);
  for (const Json& path : list) addScript(QString::fromStdString(path.get<std::string>()));
}

}  // namespace dorv::desktop

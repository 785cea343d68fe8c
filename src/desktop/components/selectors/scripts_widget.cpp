/*
 * Edits a list of scripts, each with a path, path type, priority and autorun tick, as rows of a
 * grid. rows_ mirrors the grid's rows below the header, and both must stay in the same order,
 * since onRowRemoved() finds the entry by its grid row. A path comes in by typing (takeTyped), by
 * the file chooser (setRowFile) or from stored data (setValue), and the row's file, not the text
 * shown, is what value() returns. Typed paths are checked on disk by missingReason(), both at each
 * edit and again in value(), which throws on the first bad row.
 */
#include "desktop/components/selectors/scripts_widget.hpp"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "controller/paths.hpp"
#include "core/errors.hpp"
#include "desktop/components/metadata/path_type_combo_box.hpp"
#include "desktop/forms/dynamic_form_layout.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/display_path.hpp"
#include "desktop/lib/open_file_chooser.hpp"
#include "desktop/lib/plain_text.hpp"

namespace dorv::desktop {

using controller::PathType;
using core::Json;

namespace {

// Marks a path field whose typed file is missing; set by takeTyped() and value(), taken off by
// takeTyped() and setRowFile().
const QString invalid_class = QStringLiteral("invalid-input");

QLayout* row_layout(std::initializer_list<QWidget*> widgets, Qt::Alignment alignment = {}) {
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* widget : widgets) layout->addWidget(widget, 0, alignment);
  return layout;
}

// A stored priority: a whole number, or text that holds one.
int priority_of(const Json& association, std::size_t index) {
  if (!association.contains("priority") || association["priority"].is_null()) return 0;
  const Json& priority = association["priority"];
  // Clamped before the cast, because converting a double beyond the range of int is undefined:
  // 1e12 gives 1000000000.
  if (priority.is_number()) return static_cast<int>(std::clamp(priority.get<double>(), -1e9, 1e9));
  // Text may have spaces around the number: " 12 " gives 12, while "1.5" or an empty text falls
  // through to the error.
  if (priority.is_string()) {
    bool ok = false;
    const int value = QString::fromStdString(priority.get<std::string>()).trimmed().toInt(&ok);
    if (ok) return value;
  }
  throw core::TypeError("Script " + std::to_string(index + 1) + ": priority is not a whole number: " + priority.dump());
}

// A missing or null autorun means true, the same as the tick of a new row. Numbers count as true
// unless 0; text, even "true", throws.
bool autorun_of(const Json& association, std::size_t index) {
  if (!association.contains("autorun") || association["autorun"].is_null()) return true;
  const Json& autorun = association["autorun"];
  if (autorun.is_boolean()) return autorun.get<bool>();
  if (autorun.is_number()) return autorun.get<double>() != 0;
  throw core::TypeError("Script " + std::to_string(index + 1) + ": autorun is not true or false: " + autorun.dump());
}

}  // namespace

ScriptsWidget::ScriptsWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setAlignment(Qt::AlignTop);
  add_ = new QPushButton(QStringLiteral("Add Script"));
  layout->addWidget(add_);

  grid_ = new DynamicFormLayout;
  std::vector<DynamicFormLayout::Item> labels;
  for (const char* text : {"File", "Path Type", "Priority", "Autorun"}) {
    auto* label = new QLabel(QString::fromLatin1(text));
    setCssClass(label, QStringLiteral("lbl-field"));
    labels.emplace_back(label);
  }
  // The header takes grid row 0, so the script at rows_[0] sits in grid row 1; onRowRemoved()
  // counts on this.
  grid_->addRow(labels, nullptr, RowPlacement{1, 1, Qt::AlignCenter});
  grid_->setColumnStretch(0, 1);
  layout->addLayout(grid_);

  connect(grid_, &DynamicFormLayout::rowRemoved, this, &ScriptsWidget::onRowRemoved);
  connect(add_, &QPushButton::clicked, this, [this] { addScript(); });
}

// Finds a control's present row, or -1 if it belongs to none. Handlers ask at the time of the
// signal, since removing a row shifts the indexes of those after it.
int ScriptsWidget::rowOf(const QObject* control) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    if (control == row.path || control == row.search || control == row.path_type || control == row.priority ||
        control == row.autorun || control == row.remove)
      return static_cast<int>(i);
  }
  return -1;
}

QString ScriptsWidget::addScript() {
  Row row;
  row.path = new QLineEdit;
  row.search = new QPushButton(QStringLiteral("Search"));
  row.path_type = new PathTypeComboBox;
  row.priority = new QSpinBox;
  row.autorun = new QCheckBox;
  row.autorun->setChecked(true);
  row.remove = new QPushButton(QStringLiteral("X"));
  setCssClass(row.remove, QStringLiteral("btn-remove"));
  row.id = grid_->addRow({row_layout({row.path, row.search}), row.path_type, row.priority,
                          row_layout({row.autorun}, Qt::AlignCenter), row.remove},
                         row.remove);
  // A copy goes into the vector. The handlers below capture the control pointers, not the row or
  // its index, because both may move when rows are added or removed.
  rows_.push_back(row);

  QPushButton* search = row.search;
  connect(search, &QPushButton::clicked, this, [this, search] {
    const QString file = choose_open_file(this);
    // Looked up after the dialog closes, as the rows may have changed while it was open.
    const int index = rowOf(search);
    if (!file.isEmpty() && index >= 0) setRowFile(index, file);
  });
  QLineEdit* path = row.path;
  // textEdited fires for the user's typing but not for setText, so refreshPath() does not come
  // back here.
  connect(path, &QLineEdit::textEdited, this, [this, path](const QString& text) {
    const int index = rowOf(path);
    if (index >= 0) takeTyped(index, text);
  });
  PathTypeComboBox* path_type = row.path_type;
  connect(path_type, &QComboBox::currentIndexChanged, this, [this, path_type] {
    const int index = rowOf(path_type);
    if (index >= 0) refreshPath(index);
  });
  return row.id;
}

// For a file that was chosen, not typed: clearing typed exempts it from missingReason(), so an
// earlier mark and its tooltip go as well.
void ScriptsWidget::setRowFile(int row, const std::optional<QString>& file) {
  Row& entry = rows_.at(static_cast<std::size_t>(row));
  entry.file = file;
  entry.typed = false;
  toggle_widget_css_class(entry.path, invalid_class, false);
  entry.path->setToolTip(QString());
  refreshPath(row);
}

// A typed path is the row's file as typed, and the path type shows its form,
// so Submit stores it in that form unless the user picks another.
void ScriptsWidget::takeTyped(int index, const QString& text) {
  Row& row = rows_.at(static_cast<std::size_t>(index));
  const QString trimmed = text.trimmed();
  row.file = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
  row.typed = row.file.has_value();
  if (row.file) {
    // Without the blocker the new type would trigger refreshPath(), which could rewrite the field
    // while the user types.
    const QSignalBlocker quiet(row.path_type);
    row.path_type->setCurrentType(controller::path_type(trimmed.toStdString()));
  }
  // Empty for a blank field, which therefore loses its mark.
  const QString reason = missingReason(index);
  toggle_widget_css_class(row.path, invalid_class, !reason.isEmpty());
  row.path->setToolTip(plain_tooltip(reason));
}

void ScriptsWidget::refreshPath(int index) {
  const Row& row = rows_.at(static_cast<std::size_t>(index));
  // With no file the field's text is left alone.
  if (!row.file) return;
  // A relative or root-form path is shown as it is: the rule below is for files.
  if (!controller::is_absolute_path(row.file->toStdString())) {
    // Setting the same text again would move the cursor, so it is skipped.
    if (row.path->text() != *row.file) row.path->setText(*row.file);
    return;
  }
  const PathType type = row.path_type->currentType();
  // A relative path is shown from the base folder only if there is exactly one. With folders
  // "/p/a" and "/p/b" no single base fits both, so the root is used, as it is for the other types.
  const std::optional<QString> base =
      type == PathType::relative && folders_.size() == 1 ? std::optional<QString>(folders_.front()) : root_;
  row.path->setText(display_path(*row.file, type, base));
}

void ScriptsWidget::setBaseFolders(const QStringList& folders) {
  folders_ = folders;
  for (std::size_t i = 0; i < rows_.size(); ++i) refreshPath(static_cast<int>(i));
}

// Tells why a typed path cannot be used, or returns an empty text if there is nothing to object
// to. Rows without a file or with a chosen one are not checked.
QString ScriptsWidget::missingReason(int index) const {
  const Row& row = rows_.at(static_cast<std::size_t>(index));
  if (!row.typed || !row.file) return {};
  const std::string text = row.file->toStdString();
  const std::string root = root_.value_or(QString()).toStdString();
  // One entry for each place to look. Absolute and root paths need no folder, so a single empty
  // base makes the loop run once; a root path without a root cannot be resolved and is let
  // through. A relative path is tried in each base folder, and with no folders nothing is checked.
  std::vector<std::string> bases;
  switch (controller::path_type(text)) {
    case PathType::absolute: bases.emplace_back(); break;
    case PathType::root:
      if (root.empty()) return {};
      bases.emplace_back();
      break;
    case PathType::relative:
      for (const QString& folder : folders_) bases.push_back(folder.toStdString());
      break;
  }
  for (const std::string& base : bases) {
    std::string resolved;
    try {
      resolved = controller::absolute_file_path(text, base, root);
    } catch (const std::exception& error) {
      // Returned as a reason, not thrown on, because takeTyped() calls this from a signal handler
      // while the user types.
      return QString::fromUtf8(error.what());
    }
    // The file must exist under every base: if "run.py" is in "/p/a" but not in "/p/b", the
    // message names the path under "/p/b".
    if (!QFileInfo(QString::fromStdString(resolved)).isFile())
      return QStringLiteral("%1 names no file: %2 does not exist.").arg(*row.file, QString::fromStdString(resolved));
  }
  return {};
}

void ScriptsWidget::setRootPath(const std::optional<QString>& root) {
  // A blank root is no root: the rule has nothing to be relative to.
  root_ = root && !root->trimmed().isEmpty() ? root : std::nullopt;
  for (std::size_t i = 0; i < rows_.size(); ++i) refreshPath(static_cast<int>(i));
}

void ScriptsWidget::onRowRemoved(int grid_row) {
  // For the header, row 0, the subtraction wraps to a huge index; the check on the next line
  // returns before it is used.
  const auto index = static_cast<std::size_t>(grid_row - 1);
  if (grid_row < 1 || index >= rows_.size()) return;
  const Row& row = rows_[index];
  // Built and emitted before the erase, since row refers into rows_. Listeners run while rows_
  // still holds the removed entry.
  FormEvent event{QStringLiteral("resource_removed"),
                  Json{{"type", "script"}, {"file", row.file ? Json(row.file->toStdString()) : Json(nullptr)}}};
  emit formEvent(event);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Checks all rows before building the list, so the caller gets either a full list or an exception.
// The check is repeated here because files, folders or root may have changed since the path was
// typed.
Json ScriptsWidget::value() const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const QString reason = missingReason(static_cast<int>(i));
    if (!reason.isEmpty()) {
      toggle_widget_css_class(rows_[i].path, invalid_class, true);
      throw core::ValueError("Script " + std::to_string(i + 1) + ": " + reason.toStdString());
    }
  }
  Json out = Json::array();
  for (const Row& row : rows_) {
    // A row without a file is not dropped; its script is null.
    out.push_back(Json{{"script", row.file ? Json(row.file->toStdString()) : Json(nullptr)},
                       {"path_type", std::string(controller::enum_value(row.path_type->currentType()))},
                       {"priority", row.priority->value()},
                       {"autorun", row.autorun->isChecked()}});
  }
  return out;
}

// Replaces all rows; null counts as an empty list. Old rows go through the grid, whose rowRemoved
// signal makes onRowRemoved() shrink rows_. That is what ends the removal loop, and it also emits
// a formEvent for each old row.
void ScriptsWidget::setValue(const Json& value) {
  if (!value.is_null() && !value.is_array()) throw core::TypeError("Scripts must be a list of script associations.");
  // Check every entry first, so a bad list leaves the rows as they were.
  const Json list = value.is_null() ? Json::array() : value;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& association = list[i];
    if (!association.is_object() || !association.contains("script") ||
        !(association["script"].is_string() || association["script"].is_null()))
      throw core::TypeError("Script " + std::to_string(i + 1) + " is not a script association: " + association.dump());
    // Called just for the exceptions; the results are read again in the second loop, which by then
    // cannot fail on them.
    priority_of(association, i);
    autorun_of(association, i);
  }
  while (!rows_.empty()) grid_->removeRow(rows_.front().id);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& association = list[i];
    addScript();
    Row& row = rows_.back();
    if (association["script"].is_string()) {
      const std::string script = association["script"].get<std::string>();
      // An empty string is kept as an empty file, so value() gives back "" and not null.
      row.file = QString::fromStdString(script);
      // Saved untouched, each path keeps the form it was stored in.
      if (!script.empty()) row.path_type->setCurrentType(controller::path_type(script));
    }
    row.priority->setValue(priority_of(association, i));
    row.autorun->setChecked(autorun_of(association, i));
    // Needed even though a new path type already triggers a refresh: if the type equals the box's
    // default, no signal comes and the field would stay blank.
    refreshPath(static_cast<int>(rows_.size()) - 1);
  }
}

}  // namespace dorv::desktop

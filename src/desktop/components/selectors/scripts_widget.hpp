#pragma once
// A Container's script associations, one row per script: file, how its path
// is stored, priority and autorun. Removing a row tells the form around it.
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/json.hpp"
#include "desktop/forms/form_event.hpp"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace dorv::desktop {

class DynamicFormLayout;
class PathTypeComboBox;

class ScriptsWidget : public QWidget {
  Q_OBJECT

 public:
  struct Row {
    QString id;                  // the row's id in the grid
    std::optional<QString> file;  // absent until one is chosen
    QLineEdit* path = nullptr;
    QPushButton* search = nullptr;
    PathTypeComboBox* path_type = nullptr;
    QSpinBox* priority = nullptr;
    QCheckBox* autorun = nullptr;
    QPushButton* remove = nullptr;
  };

  explicit ScriptsWidget(QWidget* parent = nullptr);

  // One map per row: script (file or null), path_type (its value text),
  // priority, autorun.
  core::Json value() const;
  // Script associations as stored: script, optional priority and autorun.
  // Throws core::TypeError naming the entry when one is not such a map.
  void setValue(const core::Json& value);

  std::optional<QString> rootPath() const { return root_; }
  void setRootPath(const std::optional<QString>& root);

  // Adds a row without a file and returns its id.
  QString addScript();
  // Sets a row's file and refreshes its path field, as "Search" does.
  void setRowFile(int row, const std::optional<QString>& file);

  const std::vector<Row>& rows() const { return rows_; }
  DynamicFormLayout* grid() const { return grid_; }
  QPushButton* addButton() const { return add_; }

 signals:
  // "resource_removed" with type "script" and the removed row's file (or null).
  void formEvent(const dorv::desktop::FormEvent& event);

 private:
  int rowOf(const QObject* control) const;
  void refreshPath(int row);
  void onRowRemoved(int grid_row);

  std::vector<Row> rows_;
  std::optional<QString> root_;
  DynamicFormLayout* grid_ = nullptr;
  QPushButton* add_ = nullptr;
};

}  // namespace dorv::desktop

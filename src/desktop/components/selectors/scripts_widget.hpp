#pragma once
// A Container's script associations, one row per script: file, how its path
// is stored, priority and autorun. Removing a row tells the form around it.
#include <QString>
#include <QStringList>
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
    QString id;                   // the row's id in the grid
    std::optional<QString> file;  // absent until one is chosen or typed; kept in its own form
    bool typed = false;           // the file came from the keyboard: checked before it is taken
    QLineEdit* path = nullptr;
    QPushButton* search = nullptr;
    PathTypeComboBox* path_type = nullptr;
    QSpinBox* priority = nullptr;
    QCheckBox* autorun = nullptr;
    QPushButton* remove = nullptr;
  };

  explicit ScriptsWidget(QWidget* parent = nullptr);

  // One map per row: script (file or null), path_type (its value text),
  // priority, autorun. Throws core::ValueError naming the row when a typed
  // path names no file.
  core::Json value() const;
  // Script associations as stored: script, optional priority and autorun.
  // Throws core::TypeError naming the entry when one is not such a map.
  void setValue(const core::Json& value);

  std::optional<QString> rootPath() const { return root_; }
  void setRootPath(const std::optional<QString>& root);

  // The Container folders the scripts are for: a typed relative path is
  // resolved against each of them when it is checked, and with one folder
  // a chosen file of the relative type is shown relative to it.
  QStringList baseFolders() const { return folders_; }
  void setBaseFolders(const QStringList& folders);

  // Why a row's typed path names no file, or empty when it names one (or
  // cannot be checked: a root-form path without a root, a relative path
  // without folders).
  QString missingReason(int row) const;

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
  void takeTyped(int row, const QString& text);
  void onRowRemoved(int grid_row);

  std::vector<Row> rows_;
  std::optional<QString> root_;
  QStringList folders_;
  DynamicFormLayout* grid_ = nullptr;
  QPushButton* add_ = nullptr;
};

}  // namespace dorv::desktop

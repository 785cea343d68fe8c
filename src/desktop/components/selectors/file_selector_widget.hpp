#pragma once
// One file path in a text field with a "Select" button beside it. The
// preferences use it for the terminal program and the Python interpreter.
#include <QWidget>
#include <functional>
#include <optional>

#include "controller/enums.hpp"

class QLineEdit;
class QPushButton;

namespace dorv::desktop {

class FileSelectorWidget : public QWidget {
  Q_OBJECT

 public:
  explicit FileSelectorWidget(const std::optional<QString>& file = std::nullopt,
                              const std::optional<QString>& root = std::nullopt,
                              controller::PathType path_type = controller::PathType::absolute,
                              bool display_read_only = true, QWidget* parent = nullptr);

  QString value() const { return file_; }
  void setValue(const QString& file);

  controller::PathType pathType() const { return path_type_; }
  void setPathType(controller::PathType type);

  std::optional<QString> root() const { return root_; }
  void setRoot(const std::optional<QString>& root);

  bool displayReadOnly() const;
  void setDisplayReadOnly(bool read_only);

  // The text shown in the path field.
  QString displayPath() const;

  QLineEdit* pathField() const { return field_; }
  QPushButton* selectButton() const { return select_; }

  // Asks for a file; empty means cancelled. Qt's open-file dialog unless a
  // test puts its own chooser here.
  std::function<QString(QWidget* parent)> choose_file;

 private:
  void refresh();
  void take_typed(const QString& text);
  std::optional<QString> display_root() const;
  void select();

  QString file_;
  std::optional<QString> root_;
  controller::PathType path_type_;
  QLineEdit* field_;
  QPushButton* select_;
};

}  // namespace dorv::desktop

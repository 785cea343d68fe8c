#pragma once
// A widget whose contents read and write as one value. Each form defines
// the shape of its value; `ctrls` names the controls `clear` empties.
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "core/json.hpp"

namespace dorv::desktop {

class FormWidget : public QWidget {
  Q_OBJECT

 public:
  explicit FormWidget(QWidget* parent = nullptr);

  // Throws core::Error (ValueError, TypeError) when the controls hold text
  // that does not give a value, such as an object that is not JSON.
  virtual core::Json value() const = 0;
  virtual void setValue(const core::Json& value) = 0;
  // Empties the single-line, plain and rich text controls of `ctrls`.
  virtual void clear();

  const std::vector<std::pair<QString, QWidget*>>& ctrls() const { return ctrls_; }
  QWidget* ctrl(const QString& name) const;
  template <class T>
  T* ctrl(const QString& name) const {
    return qobject_cast<T*>(ctrl(name));
  }

 protected:
  // Registers (or replaces) a named control.
  void addCtrl(const QString& name, QWidget* control);

 private:
  std::vector<std::pair<QString, QWidget*>> ctrls_;
};

}  // namespace dorv::desktop

#pragma once
// The side panel that selects resources by search criteria: the search
// form, how its matches combine with the selection, and the button that
// runs the search.
#include <QButtonGroup>
#include <QFrame>
#include <QPushButton>

#include "desktop/lib/shell_enums.hpp"

namespace dorv::desktop {

class SearchPanel : public QFrame {
  Q_OBJECT

 public:
  explicit SearchPanel(QWidget* parent = nullptr);

  // The checked operation: its button's text in lower case.
  SelectionOperation operation() const;
  // Checks "Select" again.
  void reset_operation();
  QButtonGroup* operations() const { return operations_; }
  QPushButton* search_button() const { return search_; }
  // What stands where the search form goes.
  QWidget* search_form() const { return form_; }
  // Puts `form` in the place of the current one, which is deleted.
  void set_search_form(QWidget* form);

 signals:
  void search_and_select();

 private:
  QButtonGroup* operations_;
  QPushButton* search_;
  QWidget* form_;
};

}  // namespace dorv::desktop

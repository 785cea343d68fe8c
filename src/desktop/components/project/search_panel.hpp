#pragma once
// The side panel that selects resources by search criteria: the search
// form, how its matches combine with the selection, and the button that
// runs the search.
#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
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
  void resetOperation();
  QButtonGroup* operations() const { return operations_; }
  QPushButton* searchButton() const { return search_; }
  // What the last search found, under the Search button.
  QLabel* resultLabel() const { return result_; }
  void setResult(const QString& text);
  // What stands where the search form goes.
  QWidget* searchForm() const { return form_; }
  // Puts `form` in the place of the current one, which is deleted.
  void setSearchForm(QWidget* form);

 signals:
  void search_and_select();

 private:
  QButtonGroup* operations_;
  QPushButton* search_;
  QWidget* form_;
  QLabel* result_;
};

}  // namespace dorv::desktop

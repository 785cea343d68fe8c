/*
 * Lays out the search panel as one column and turns a click on its button into the
 * search_and_select signal; the search itself is left to whoever is connected. The form slot
 * starts as an empty widget, which setSearchForm swaps for the real form.
 */
#include "desktop/components/project/search_panel.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "desktop/lib/css_class.hpp"
#include "desktop/lib/plain_text.hpp"

namespace dorv::desktop {

SearchPanel::SearchPanel(QWidget* parent)
    : QFrame(parent), operations_(new QButtonGroup(this)), search_(new QPushButton(QStringLiteral("Search"), this)),
      form_(new QWidget(this)), result_(new QLabel(this)) {
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Select Resources"), this);
  title->setAlignment(Qt::AlignCenter);
  setCssClass(title, QStringLiteral("bold"));
  layout->addWidget(title);

  form_->setObjectName(QStringLiteral("search_panel_placeholder"));
  form_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  layout->addWidget(form_);

  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Operation"), this);
  setCssClass(label, QStringLiteral("bold"));
  row->addWidget(label);
  operations_->setExclusive(true);
  // These labels double as data: operation() lowercases the checked one and looks it up as an enum
  // value, so "Union" is read as "union". Rewording a label changes that lookup. Array order gives
  // the button ids, and id 0 is the default that resetOperation restores.
  const QString names[] = {QStringLiteral("Select"), QStringLiteral("Union"), QStringLiteral("Subtract"),
                           QStringLiteral("Intersect")};
  for (int id = 0; id < 4; ++id) {
    auto* button = new QRadioButton(names[id], this);
    operations_->addButton(button, id);
    row->addWidget(button);
  }
  operations_->button(0)->setChecked(true);
  layout->addLayout(row);
  layout->addWidget(search_);
  set_plain(result_);
  result_->setAlignment(Qt::AlignCenter);
  result_->setWordWrap(true);
  layout->addWidget(result_);
  connect(search_, &QPushButton::clicked, this, &SearchPanel::search_and_select);
  hide();
}

SelectionOperation SearchPanel::operation() const {
  const QAbstractButton* checked = operations_->checkedButton();
  const QString name = checked ? checked->text().toLower() : QStringLiteral("select");
  return controller::enum_by_value<SelectionOperation>(name.toStdString());
}

void SearchPanel::resetOperation() { operations_->button(0)->setChecked(true); }

void SearchPanel::setResult(const QString& text) { result_->setText(text); }

void SearchPanel::setSearchForm(QWidget* form) {
  auto* layout = this->layout();
  // replaceWidget returns the old layout item, now owned by the caller. Deleting it does not
  // delete the widget it held, so form_ needs its own deleteLater before the pointer moves on.
  delete layout->replaceWidget(form_, form);
  form_->deleteLater();
  form_ = form;
}

}  // namespace dorv::desktop

/*
 * Lays out the bulk edit buttons and passes each click on as a signal; the edits themselves are
 * done by whoever listens. The buttons for one kind sit on stacked pages, of which setKindPage
 * shows one. The bar starts hidden and its owner decides when it appears.
 */
#include "desktop/components/project/bulk_edit_bar.hpp"

#include <QHBoxLayout>
#include <QLabel>

#include "desktop/lib/css_class.hpp"

namespace dorv::desktop {

BulkEditBar::BulkEditBar(QWidget* parent) : QFrame(parent), kind_stack_(new QStackedWidget(this)) {
  auto* layout = new QHBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Bulk Edit"), this);
  setCssClass(title, QStringLiteral("bold"));
  layout->addWidget(title);

  // Takes a pointer to one of the bar's signals and connects the click straight to it. The layout
  // gives the button its parent.
  auto add_button = [this](QLayout* row, const QString& text, void (BulkEditBar::*signal)()) {
    auto* button = new QPushButton(text);
    row->addWidget(button);
    connect(button, &QPushButton::clicked, this, signal);
  };
  add_button(layout, QStringLiteral("Properties"), &BulkEditBar::bulk_edit_properties);
  add_button(layout, QStringLiteral("Tags"), &BulkEditBar::bulk_edit_tags);
  add_button(layout, QStringLiteral("Metadata"), &BulkEditBar::bulk_edit_metadata);

  auto* containers = new QFrame;
  auto* container_row = new QHBoxLayout(containers);
  container_row->setContentsMargins(0, 0, 0, 0);
  add_button(container_row, QStringLiteral("Scripts"), &BulkEditBar::bulk_edit_scripts);
  add_button(container_row, QStringLiteral("Add Asset"), &BulkEditBar::bulk_add_asset);
  auto* assets = new QFrame;
  auto* asset_row = new QHBoxLayout(assets);
  asset_row->setContentsMargins(0, 0, 0, 0);
  add_button(asset_row, QStringLiteral("File"), &BulkEditBar::bulk_edit_asset_file);
  kind_stack_->insertWidget(container_page, containers);
  kind_stack_->insertWidget(asset_page, assets);
  kind_stack_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
  layout->addWidget(kind_stack_);
  layout->addStretch();
  hide();
}

// QStackedWidget sizes itself to its largest page. Setting the other pages to Ignored takes their
// size hints out of that, so the stack shrinks to the page shown.
void BulkEditBar::setKindPage(int page) {
  kind_stack_->setCurrentIndex(page);
  for (int i = 0; i < kind_stack_->count(); ++i) {
    const auto policy = i == page ? QSizePolicy::Preferred : QSizePolicy::Ignored;
    kind_stack_->widget(i)->setSizePolicy(policy, policy);
  }
  kind_stack_->updateGeometry();
}

// The text must match exactly, including case; the first match is returned.
QPushButton* BulkEditBar::button(const QString& text) const {
  for (auto* button : findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

}  // namespace dorv::desktop

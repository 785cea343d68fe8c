/*
 * Adds a Close button at the layout's end; Qt gives Close the reject role, so its click arrives as
 * rejected.
 */
#include "desktop/components/help/close_button.hpp"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>

namespace dorv::desktop {

void add_close_button(QDialog* dialog, QBoxLayout* layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
}

}  // namespace dorv::desktop

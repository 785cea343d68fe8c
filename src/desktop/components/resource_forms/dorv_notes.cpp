/*
 * Shows one fixed label; it neither takes nor gives any note data.
 */
#include "desktop/components/resource_forms/dorv_notes.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace dorv::desktop {

DorvNotes::DorvNotes(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Coming soon...")));
}

}  // namespace dorv::desktop

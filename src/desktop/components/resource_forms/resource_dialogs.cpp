/*
 * Builds the dialogs in one pattern: make and fill the form, wrap it in a FormDialog with title,
 * geometry and fit, then in most cases pick the control that gets the focus. They are returned
 * unshown and owned by the caller, who can still add a submit action. Forms that can grow use
 * Fit::scrolls, the note forms Fit::fixed.
 */
#include "desktop/components/resource_forms/resource_dialogs.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/dorv_new_note.hpp"
#include "desktop/components/resource_forms/dorv_note.hpp"
#include "desktop/components/resource_forms/dorv_scripts.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"

namespace dorv::desktop {

using Fit = FormDialog::Fit;

std::unique_ptr<FormDialog> container_properties_dialog(QWidget* parent) {
  auto* form = new DorvContainerProperties;
  // Many metadata rows would push the buttons off screen: the form scrolls.
  auto dialog = std::make_unique<FormDialog>(form, QStringLiteral("Container Properties"), QRect(200, 20, 600, 600),
                                             Fit::scrolls, parent);
  dialog->setFocusControl(form->nameField());
  return dialog;
}

std::unique_ptr<FormDialog> asset_properties_dialog(QWidget* parent, const std::optional<QString>& root,
                                                    bool offer_move) {
  // `offer_move` can only be given at construction here, while the root is set afterwards and may
  // be nullopt.
  auto* form = new DorvAssetProperties(offer_move);
  form->setRootPath(root);
  auto dialog = std::make_unique<FormDialog>(form, QStringLiteral("Asset Properties"), QRect(200, 20, 600, 600),
                                             Fit::scrolls, parent);
  dialog->setFocusControl(form->nameField());
  // An Asset without a data file points nowhere: no Submit, by click or Enter, until one is chosen.
  QPushButton* submit = dialog->submitButton();
  AssetFileWidget* file = form->fileWidget();
  // The lambda outlives this function, so it captures the two widget pointers by value; capturing
  // locals by reference would leave it with dead references. A chosen file clears the tooltip
  // again through the null QString.
  const auto update = [submit, file] {
    const bool chosen = file->file().has_value();
    submit->setEnabled(chosen);
    submit->setToolTip(chosen ? QString() : QStringLiteral("Choose the Asset's data file first."));
  };
  // With `submit` as the context object, Qt drops the connection when the button is destroyed, so
  // a late fileChanged cannot reach a deleted button.
  QObject::connect(file, &AssetFileWidget::fileChanged, submit, update);
  // The signal reports later changes only; this call sets the state the dialog opens with.
  update();
  return dialog;
}

std::unique_ptr<FormDialog> scripts_dialog(QWidget* parent, const std::optional<QString>& root) {
  auto* form = new DorvScripts;
  form->setRootPath(root);
  // A long script list scrolls rather than growing the dialog.
  return std::make_unique<FormDialog>(form, QStringLiteral("Scripts"), QRect(200, 20, 800, 300), Fit::scrolls, parent);
}

// ClickFocus leaves the title out of the Tab order: once the focus has moved on, a click brings it
// back but Tab does not.
std::unique_ptr<FormDialog> note_dialog(QWidget* parent) {
  auto* form = new DorvNote;
  auto dialog =
      std::make_unique<FormDialog>(form, QStringLiteral("Note"), QRect(200, 20, 600, 400), Fit::fixed, parent);
  // The title takes the focus, so the content is not typed into by accident
  // and Enter submits.
  form->titleLabel()->setFocusPolicy(Qt::ClickFocus);
  dialog->setFocusControl(form->titleLabel());
  return dialog;
}

std::unique_ptr<FormDialog> new_note_dialog(QWidget* parent) {
  auto* form = new DorvNewNote(true);
  auto dialog =
      std::make_unique<FormDialog>(form, QStringLiteral("New Note"), QRect(200, 20, 600, 400), Fit::fixed, parent);
  dialog->setFocusControl(form->nameField());
  return dialog;
}

// Shares DorvNewNote with the New Note dialog; false leaves out the text box, which is why 120
// pixels of height are enough here against 400 there.
std::unique_ptr<FormDialog> rename_note_dialog(const QString& current, QWidget* parent) {
  auto* form = new DorvNewNote(false);
  form->nameField()->setText(current);
  auto dialog =
      std::make_unique<FormDialog>(form, QStringLiteral("Rename Note"), QRect(200, 20, 420, 120), Fit::fixed, parent);
  dialog->setFocusControl(form->nameField());
  return dialog;
}

}  // namespace dorv::desktop

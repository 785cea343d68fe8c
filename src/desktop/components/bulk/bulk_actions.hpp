#pragma once
// The bulk-edit bar's actions: each opens its dialog as a window of the
// owner and, when the dialog is accepted, applies it to the selection as it
// is at that moment, then has the tree reloaded. Failures arrive as messages.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "controller/enums.hpp"
#include "desktop/lib/message.hpp"

class QWidget;

namespace dorv::desktop {

class FormDialog;

class BulkActions : public QObject {
  Q_OBJECT

 public:
  // What the actions need of the project view.
  struct View {
    std::function<std::optional<controller::Resource>()> selected_class;
    // The selected ids of a kind; absent means the selection's own kind.
    std::function<std::vector<QString>(std::optional<controller::Resource>)> get_selected;
    std::function<QString()> root;
    std::function<void()> reinitialize_tree;
  };

  BulkActions(QWidget* owner, View view);

  // Each returns the dialog it opened (deleted when closed), or null when
  // none opened.
  FormDialog* bulk_edit_properties();
  FormDialog* bulk_edit_tags();
  FormDialog* bulk_edit_metadata();
  FormDialog* bulk_edit_scripts();
  FormDialog* bulk_add_asset();
  FormDialog* bulk_edit_asset_file();

 signals:
  void message(const dorv::desktop::Message& message);

 private:
  // Shows the dialog; on acceptance runs `apply` with the selected ids of
  // `kind`, the dialog's form, the root and the reporter, then reloads the tree.
  template <class Form, class Apply>
  FormDialog* open(std::unique_ptr<FormDialog> dialog, std::optional<controller::Resource> kind, Apply apply);
  void report(const Message& message) { emit this->message(message); }

  QWidget* owner_;
  View view_;
};

}  // namespace dorv::desktop

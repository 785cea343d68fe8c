#include "desktop/components/properties_editor/dorv_properties_editor.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "controller/enum_table.hpp"
#include "controller/parser/note.hpp"
#include "controller/paths.hpp"
#include "controller/resource_ops.hpp"
#include "core/errors.hpp"
#include "desktop/components/metadata/path_type_combo_box.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/dorv_note.hpp"
#include "desktop/components/resource_forms/dorv_notes.hpp"
#include "desktop/components/resource_forms/dorv_scripts.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/components/selectors/scripts_widget.hpp"
#include "desktop/lib/css_class.hpp"

Q_LOGGING_CATEGORY(propertiesEditorLog, "dorv.desktop.properties_editor", QtWarningMsg)

namespace dorv::desktop {

namespace {

using controller::Resource;

std::optional<QString> settings_root() {
  const QString root = QSettings().value(QStringLiteral("root")).toString();
  return root.isEmpty() ? std::nullopt : std::optional<QString>(root);
}

controller::RenameChoice rename_choice(const core::Json& value) {
  if (value.is_string()) return {std::string_view(value.get_ref<const std::string&>())};
  return {value.is_boolean() && value.get<bool>()};
}

DorvPropertiesEditor::Page page_of(const std::optional<Resource>& kind) {
  if (!kind) return DorvPropertiesEditor::no_resource;
  switch (*kind) {
    case Resource::container: return DorvPropertiesEditor::container_page;
    case Resource::asset: return DorvPropertiesEditor::asset_page;
    case Resource::script: return DorvPropertiesEditor::scripts_page;
    case Resource::notes: return DorvPropertiesEditor::notes_page;
    case Resource::note: return DorvPropertiesEditor::note_page;
    default: return DorvPropertiesEditor::no_resource;
  }
}

QLabel* heading_label(const QString& text) {
  auto* label = new QLabel(text);
  label->setAlignment(Qt::AlignCenter);
  setCssClass(label, QStringLiteral("section-title"));
  return label;
}

// Long forms scroll instead of squeezing their rows.
QScrollArea* scrolled(QWidget* page) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  page->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  scroll->setWidget(page);
  // The page sits on the panel's own background, as the other pages do.
  scroll->viewport()->setAutoFillBackground(false);
  page->setAutoFillBackground(false);
  return scroll;
}

}  // namespace

DorvPropertiesEditor::DorvPropertiesEditor(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  headings_ = new QStackedWidget;
  pages_ = new QStackedWidget;
  for (const char* text : {"", "Container", "Asset", "Scripts", "Notes", "Note"})
    headings_->addWidget(heading_label(QString::fromLatin1(text)));
  // The heading keeps to one line; the page takes the room.
  headings_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

  auto* none = new QLabel(QStringLiteral("No Resource"));
  none->setAlignment(Qt::AlignCenter);
  setCssClass(none, QStringLiteral("bold"));
  container_ = new DorvContainerProperties;
  asset_ = new DorvAssetProperties(true);
  scripts_ = new DorvScripts;
  notes_ = new DorvNotes;
  note_ = new DorvNote;
  pages_->addWidget(none);
  pages_->addWidget(scrolled(container_));
  pages_->addWidget(scrolled(asset_));
  pages_->addWidget(scrolled(scripts_));
  pages_->addWidget(notes_);
  pages_->addWidget(note_);

  layout->addWidget(headings_);
  layout->addWidget(pages_, 1);
  layout->addSpacing(35);
  auto* buttons = new QHBoxLayout;
  save_ = new QPushButton(QStringLiteral("Save"));
  setCssClass(save_, QStringLiteral("btn-submit"));
  save_->setDefault(true);
  buttons->addWidget(save_);
  layout->addLayout(buttons);
  connect(save_, &QPushButton::clicked, this, &DorvPropertiesEditor::save_changes);

  show_page(no_resource);
}

QString DorvPropertiesEditor::heading() const {
  const auto* label = qobject_cast<const QLabel*>(headings_->currentWidget());
  return label ? label->text() : QString();
}

void DorvPropertiesEditor::show_page(Page page) {
  headings_->setCurrentIndex(page);
  pages_->setCurrentIndex(page);
}

void DorvPropertiesEditor::set_resource(const std::optional<QString>& resource) {
  resource_ = resource;
  kind_.reset();
  if (resource_) {
    const std::string path = resource_->toStdString();
    try {
      kind_ = controller::type_of_resource_file(path);
      if (!kind_) kind_ = controller::resource_type(path);
    } catch (const std::exception& error) {
      // Both resource files in one folder: neither page fits.
      emit message(
          Message::error(QStringLiteral("%1: %2").arg(display_path(), QString::fromUtf8(error.what())), error));
    }
  }
  show_page(page_of(kind_));
  if (!resource_ || !kind_ || *kind_ == Resource::notes) return;

  std::optional<std::string> file;
  try {
    file = controller::resource_file_path(resource_->toStdString());
  } catch (const std::exception&) {
    return;  // the kind was found above, so this cannot refuse; the page stays as it is
  }
  if (!file) return;
  if (*kind_ == Resource::note) {
    fill_note(QString::fromStdString(*file));
  } else {
    fill(QString::fromStdString(*file));
  }
}

void DorvPropertiesEditor::fill_note(const QString& file) {
  try {
    const controller::Note note(file.toStdString());
    QStringDecoder decode(QStringDecoder::Utf8);
    const QString content = decode(QByteArray::fromStdString(note.content()));
    if (decode.hasError()) throw core::ValueError(note.id() + " is not UTF-8 text.");
    note_->setValue({{"title", note.title()}, {"content", content.toStdString()}});
    note_->setCreated(note.created());
  } catch (const std::exception& error) {
    emit message(Message::error(QStringLiteral("Can not open note."), error));
    set_resource(std::nullopt);
  }
}

void DorvPropertiesEditor::fill(const QString& file) {
  try {
    const core::Json content = controller::parse_resource_file(file.toStdString());
    switch (*kind_) {
      case Resource::container: container_->setValue(content); break;
      case Resource::asset: {
        asset_->setRootPath(settings_root());
        asset_->setValue(content);
        // Saved untouched, the file keeps the form it was stored in.
        const core::Json file = content.is_object() ? content.value("file", core::Json()) : core::Json();
        if (file.is_string())
          asset_->fileWidget()->pathTypeBox()->setCurrentType(controller::path_type(file.get<std::string>()));
        break;
      }
      case Resource::script: {
        scripts_->setRootPath(settings_root());
        scripts_->setValue(content);
        const auto& rows = scripts_->scriptsWidget()->rows();
        for (std::size_t i = 0; i < rows.size() && i < content.size(); ++i) {
          const core::Json script = content[i].value("script", core::Json());
          if (script.is_string()) rows[i].path_type->setCurrentType(controller::path_type(script.get<std::string>()));
        }
        break;
      }
      default: break;
    }
  } catch (const std::exception& error) {
    // A file the forms cannot show (not JSON, metadata that is no object):
    // the page keeps what it could take and the user learns why.
    emit message(Message::error(
        QStringLiteral("Can not show %1: %2").arg(display_path(), QString::fromUtf8(error.what())), error));
  }
}

QString DorvPropertiesEditor::display_path() const {
  if (!resource_) return {};
  const auto root = settings_root();
  if (!root) return *resource_;
  try {
    const QString relative = QString::fromStdString(controller::convert_path_to_type(
        resource_->toStdString(), controller::PathType::relative, root->toStdString()));
    // The root itself would read ".": name it whole instead.
    return relative == QStringLiteral(".") ? *resource_ : relative;
  } catch (const std::exception&) {
    return *resource_;  // no path from the root (another drive)
  }
}

void DorvPropertiesEditor::save_changes() {
  const Page page = static_cast<Page>(pages_->currentIndex());
  if (page == no_resource || !resource_ || !kind_) {
    emit message(Message::info(QStringLiteral("Nothing to save: no resource is shown.")));
    return;
  }
  if (page == notes_page) {
    emit message(Message::info(QStringLiteral("Nothing to save: notes are edited one by one.")));
    return;
  }
  const QString shown = display_path();
  const std::string path = resource_->toStdString();
  std::optional<std::string> saved;
  try {
    controller::SaveOptions options;
    switch (*kind_) {
      case Resource::container: {
        const core::Json value = container_->value();
        options.rename_folder = rename_choice(value.value("rename_folder", core::Json(false)));
        saved = controller::save_resource(controller::resource_id(path), value.at("properties"), *kind_, options);
        break;
      }
      case Resource::asset: {
        const core::Json value = asset_->value();
        options.rename_folder = rename_choice(value.value("rename_folder", core::Json(false)));
        options.move_file = controller::MoveChoice(value.value("move_file", std::string("false")));
        options.path_type =
            controller::enum_by_value<controller::PathType>(value.value("path_type", std::string("relative")));
        options.root = settings_root().value_or(QString()).toStdString();
        saved = controller::save_resource(controller::resource_id(path), value.at("properties"), *kind_, options);
        break;
      }
      case Resource::script: {
        // Each row asks for its own path form, which needs the folder and the
        // root; the list is put in its stored form here.
        const std::string folder = controller::resource_id(path);
        const std::string root = settings_root().value_or(QString()).toStdString();
        core::Json associations = core::Json::array();
        for (const auto& row : scripts_->value()) {
          if (auto association = controller::to_association(row, folder, root)) associations.push_back(*association);
        }
        controller::save_resource(path, associations, *kind_, options);
        break;
      }
      case Resource::note: controller::save_resource(path, note_->value(), *kind_, options); break;
      default: throw core::ValueError("Invalid resource type.");
    }
  } catch (const std::exception& error) {
    const auto* ours = dynamic_cast<const core::Error*>(&error);
    qCWarning(propertiesEditorLog).noquote()
        << "[properties_editor#save_changes]" << (ours ? QString::fromLatin1(ours->kind()) : QStringLiteral("error"))
        << QString::fromUtf8(error.what());
    emit message(
        Message::error(QStringLiteral("Error when saving %1: %2").arg(shown, QString::fromUtf8(error.what())), error));
    return;
  }
  emit message(Message::success(QStringLiteral("%1 saved.").arg(shown)));
  if (saved && QString::fromStdString(*saved) != *resource_) {
    const QString old_path = *resource_;
    resource_ = QString::fromStdString(*saved);
    emit resourceRenamed(old_path, *resource_);
  }
}

}  // namespace dorv::desktop

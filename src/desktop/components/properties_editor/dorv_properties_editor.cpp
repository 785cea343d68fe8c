#include "desktop/components/properties_editor/dorv_properties_editor.hpp"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>

#include "controller/enum_table.hpp"
#include "controller/parser/note.hpp"
#include "controller/paths.hpp"
#include "controller/resource_ops.hpp"
#include "controller/values/json_error.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "desktop/components/metadata/path_type_combo_box.hpp"
#include "desktop/components/resource_forms/dorv_asset_properties.hpp"
#include "desktop/components/resource_forms/dorv_container_properties.hpp"
#include "desktop/components/resource_forms/dorv_note.hpp"
#include "desktop/components/resource_forms/dorv_notes.hpp"
#include "desktop/components/resource_forms/dorv_scripts.hpp"
#include "desktop/components/resource_forms/stored_paths_prompt.hpp"
#include "desktop/components/selectors/asset_file_widget.hpp"
#include "desktop/components/selectors/scripts_widget.hpp"
#include "desktop/lib/css_class.hpp"
#include "desktop/lib/message.hpp"
#include "desktop/lib/plain_text.hpp"
#include "format/names.hpp"
#include "desktop/lib/undo_session.hpp"

Q_LOGGING_CATEGORY(propertiesEditorLog, "dorv.desktop.properties_editor", QtWarningMsg)

namespace dorv::desktop {

namespace {

using controller::Resource;

// Every field the forms own, blank where the file has none: a form shows
// this resource only, never what an earlier one left in it.
core::Json with_blank_fields(const core::Json& content, Resource kind) {
  if (!content.is_object()) throw core::TypeError("The resource file does not hold a JSON object.");
  core::Json out = {{"name", ""},
                    {"type", ""},
                    {"description", ""},
                    {"tags", core::Json::array()},
                    {"metadata", core::Json::object()}};
  for (const auto& [key, value] : content.items()) out[key] = value;
  if (kind == Resource::asset && !out.contains("file")) out["file"] = nullptr;
  return out;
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
  auto* label = plain_label(text);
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
  // A Container's or an Asset's notes, below its properties.
  notes_section_ = new QWidget;
  notes_section_->setObjectName(QStringLiteral("notes_section"));
  auto* section = new QVBoxLayout(notes_section_);
  section->setContentsMargins(0, 6, 0, 0);
  auto* notes_title = new QLabel(QStringLiteral("Notes"));
  setCssClass(notes_title, QStringLiteral("bold"));
  section->addWidget(notes_title);
  section_notes_ = new DorvNotes;
  section_notes_->layout()->setContentsMargins(0, 0, 0, 0);
  section_notes_->setCompact(true);
  section->addWidget(section_notes_);
  layout->addWidget(notes_section_);
  notes_section_->hide();
  layout->addSpacing(35);
  auto* buttons = new QHBoxLayout;
  save_ = new QPushButton(QStringLiteral("Save"));
  setCssClass(save_, QStringLiteral("btn-submit"));
  save_->setDefault(true);
  buttons->addWidget(save_);
  layout->addLayout(buttons);
  connect(save_, &QPushButton::clicked, this, &DorvPropertiesEditor::saveChanges);
  // A note made, renamed or deleted re-reads the project, as a save does.
  connect(notes_, &DorvNotes::notesChanged, this, [this] {
    if (resource_) emit resourceSaved(*resource_);
  });
  connect(notes_, &DorvNotes::message, this, &DorvPropertiesEditor::message);
  connect(section_notes_, &DorvNotes::notesChanged, this, [this] {
    if (resource_) emit resourceSaved(*resource_);
  });
  connect(section_notes_, &DorvNotes::message, this, &DorvPropertiesEditor::message);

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

void DorvPropertiesEditor::setResource(const std::optional<QString>& resource) {
  resource_ = resource;
  kind_.reset();
  filled_.reset();
  if (resource_) {
    const std::string path = resource_->toStdString();
    try {
      kind_ = controller::type_of_resource_file(path);
      if (!kind_) kind_ = controller::resource_type(path);
    } catch (const std::exception& error) {
      // Both resource files in one folder: neither page fits.
      emit message(Message::error(QStringLiteral("%1: %2").arg(display_path(), error_text(error)), error));
    }
  }
  show_page(page_of(kind_));
  notes_->setFolder(kind_ == Resource::notes ? *resource_ : QString());
  const bool has_notes = kind_ == Resource::container || kind_ == Resource::asset;
  section_notes_->setFolder(has_notes ? QDir(*resource_).filePath(QString::fromLatin1(format::notes_folder_name))
                                      : QString());
  notes_section_->setVisible(has_notes);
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
    filled_ = core::Json::object();
  } catch (const std::exception& error) {
    emit message(Message::error(QStringLiteral("Can not open note."), error));
    setResource(std::nullopt);
  }
}

void DorvPropertiesEditor::fill(const QString& file) {
  try {
    const core::Json content = controller::parse_resource_file(file.toStdString());
    switch (*kind_) {
      case Resource::container: container_->setValue(with_blank_fields(content, *kind_)); break;
      case Resource::asset: {
        asset_->setRootPath(root());
        asset_->setValue(with_blank_fields(content, *kind_));
        break;
      }
      case Resource::script:
        scripts_->setRootPath(root());
        scripts_->setBaseFolders({QString::fromStdString(controller::resource_id(resource_->toStdString()))});
        scripts_->setValue(content);
        break;
      default: break;
    }
    filled_ = content;
  } catch (const controller::JsonFileError&) {
    // A file that is no JSON is reported once per load by the project view;
    // the form stays unfilled, so Save refuses to write over the file.
  } catch (const std::exception& error) {
    // A file the forms cannot show (not JSON, metadata that is no object):
    // the page keeps what it could take and the user learns why.
    emit message(Message::error(QStringLiteral("Can not show %1: %2").arg(display_path(), error_text(error)), error));
  }
}

std::optional<QString> DorvPropertiesEditor::root() const {
  return root_.isEmpty() ? std::nullopt : std::optional<QString>(root_);
}

QString DorvPropertiesEditor::display_path() const {
  if (!resource_) return {};
  const auto root = this->root();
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

void DorvPropertiesEditor::saveChanges() {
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
  if (!filled_) {
    // Whatever the page holds did not come from this resource's file.
    emit message(Message::info(QStringLiteral("Nothing saved: the form of %1 was not filled from its file, which "
                                              "could not be shown, so saving would overwrite the file. Repair the "
                                              "file and press Refresh.")
                                   .arg(shown)));
    return;
  }
  const std::string path = resource_->toStdString();
  // The id before the save: a renaming save leaves no resource at the old path.
  std::string id = path;
  try {
    id = controller::resource_id(path);
  } catch (const std::exception&) {
    // Not a resource any more: the save below says why.
  }
  std::optional<std::string> saved;
  core::Json saved_properties;
  // A rename that would break stored paths goes ahead only when the user
  // lets the save update them too.
  // A rename may rewrite stored paths anywhere: undo compares the whole project.
  bool renames = false;
  const auto rename_agreed = [&](const core::Json& form, const controller::RenameChoice& rename) {
    const auto target = controller::form_rename_target(id, *kind_, form, *filled_, rename);
    renames = target.has_value();
    if (!target || confirm_stored_path_updates(this, {{id, *target}})) return true;
    emit message(Message::info(QStringLiteral("Nothing saved: the rename of %1 was cancelled.").arg(shown)));
    return false;
  };
  try {
    controller::SaveOptions options;
    options.update_stored_paths = true;
    switch (*kind_) {
      case Resource::container: {
        const PropertiesValue value = container_->propertiesValue();
        options.rename_folder = value.rename_folder;
        saved_properties = value.properties;
        if (!rename_agreed(saved_properties, value.rename_folder)) return;
        saved = recorded(QStringLiteral("Save %1").arg(shown), save_scopes(id, renames, root_), [&] {
          return controller::save_form(controller::resource_id(path), *kind_, saved_properties, *filled_, options);
        });
        break;
      }
      case Resource::asset: {
        const AssetValue value = asset_->assetValue();
        options.rename_folder = value.rename_folder;
        options.move_file = value.move_file;
        options.path_type = value.path_type;
        options.root = root_.toStdString();
        saved_properties = value.properties;
        if (!rename_agreed(saved_properties, value.rename_folder)) return;
        // A data file moved in goes back to its folder on undo.
        std::string data_file;
        try {
          const auto file = saved_properties.value("file", core::Json(nullptr));
          if (file.is_string() && !file.get<std::string>().empty())
            data_file = controller::absolute_file_path(file.get<std::string>(), id, root_.toStdString());
        } catch (const std::exception&) {
          // The save says what is wrong with the file.
        }
        saved = recorded(QStringLiteral("Save %1").arg(shown), with_file_folder(save_scopes(id, renames, root_), data_file),
                         [&] {
                           return controller::save_form(controller::resource_id(path), *kind_, saved_properties,
                                                        *filled_, options);
                         });
        break;
      }
      case Resource::script: {
        // Each row asks for its own path form, which needs the folder and the
        // root; the list is put in its stored form here.
        const std::string folder = controller::resource_id(path);
        const std::string root = root_.toStdString();
        core::Json associations = core::Json::array();
        for (const auto& row : scripts_->value()) {
          if (auto association = controller::to_association(row, folder, root)) associations.push_back(*association);
        }
        recorded(QStringLiteral("Save %1").arg(shown), save_scopes(folder),
                 [&] { controller::save_resource(path, associations, *kind_, options); });
        break;
      }
      case Resource::note: {
        const core::Json note = note_->value();
        recorded(QStringLiteral("Save %1").arg(shown), {{core::path_from_utf8(controller::parent_path(path)), 0}},
                 [&] { controller::save_resource(path, note, *kind_, options); });
        break;
      }
      default: throw core::ValueError("Invalid resource type.");
    }
  } catch (const std::exception& error) {
    const auto* ours = dynamic_cast<const core::Error*>(&error);
    qCWarning(propertiesEditorLog).noquote()
        << "[properties_editor#save_changes]" << (ours ? QString::fromLatin1(ours->kind()) : QStringLiteral("error"))
        << QString::fromUtf8(error.what());
    emit message(Message::error(QStringLiteral("Error when saving %1: %2").arg(shown, error_text(error)), error));
    return;
  }
  // The form now holds what the file holds: the next save compares with it.
  if (saved_properties.is_object()) filled_ = controller::with_stored_keys(*filled_, saved_properties);
  std::optional<QString> renamed_from;
  if (saved && *saved != id) {
    renamed_from = *resource_;
    resource_ = QString::fromStdString(*saved);
  }
  emit message(Message::success(QStringLiteral("%1 saved.").arg(renamed_from ? display_path() : shown)));
  if (renamed_from) emit resourceRenamed(*renamed_from, *resource_);
  emit resourceSaved(*resource_);
}

}  // namespace dorv::desktop

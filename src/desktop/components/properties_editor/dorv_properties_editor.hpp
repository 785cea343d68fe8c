#pragma once
// Shows the properties of the one resource selected in the file tree, one
// page per resource kind under a heading, and saves the user's changes
// through the controller. Outcomes leave as messages.
#include <QString>
#include <QWidget>
#include <optional>

#include "controller/enums.hpp"
#include "core/json.hpp"
#include "desktop/lib/message.hpp"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace dorv::desktop {

class DorvAssetProperties;
class DorvContainerProperties;
class DorvNote;
class DorvNotes;
class DorvScripts;

class DorvPropertiesEditor : public QWidget {
  Q_OBJECT

 public:
  // Page indices, also the heading indices.
  enum Page { no_resource = 0, container_page, asset_page, scripts_page, notes_page, note_page };

  explicit DorvPropertiesEditor(QWidget* parent = nullptr);

  std::optional<QString> resource() const { return resource_; }
  std::optional<controller::Resource> kind() const { return kind_; }
  // Whether the shown page was filled from the resource's file: Save writes
  // only then, so a form that could not be filled never overwrites a file.
  bool filled() const { return filled_.has_value(); }

  QStackedWidget* pages() const { return pages_; }
  QStackedWidget* headings() const { return headings_; }
  QPushButton* saveButton() const { return save_; }
  QString heading() const;
  DorvContainerProperties* containerPage() const { return container_; }
  DorvAssetProperties* assetPage() const { return asset_; }
  DorvScripts* scriptsPage() const { return scripts_; }
  DorvNotes* notesPage() const { return notes_; }
  DorvNote* notePage() const { return note_; }
  // The notes of the shown Container or Asset, below its page; hidden for other kinds.
  QWidget* notesSection() const { return notes_section_; }
  DorvNotes* sectionNotes() const { return section_notes_; }

 public slots:
  // Shows a resource folder, a resource file or a note file; absent shows "No Resource".
  void setResource(const std::optional<QString>& resource = std::nullopt);
  // Saves the shown page.
  void saveChanges();
  // The project root the paths are shown and stored against; empty for none.
  void setRoot(const QString& root) { root_ = root; }

 signals:
  void message(const dorv::desktop::Message& message);
  // A save gave the resource's folder a new name; the editor shows the new path.
  void resourceRenamed(const QString& old_path, const QString& new_path);
  // A save wrote the resource (at its path after the save).
  void resourceSaved(const QString& resource);

 private:
  void show_page(Page page);
  void fill(const QString& file);
  void fill_note(const QString& file);
  QString display_path() const;

  std::optional<QString> root() const;

  QString root_;
  std::optional<QString> resource_;
  std::optional<controller::Resource> kind_;
  // What the page was filled with; the naming field is compared with it.
  std::optional<core::Json> filled_;
  QStackedWidget* headings_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QPushButton* save_ = nullptr;
  DorvContainerProperties* container_ = nullptr;
  DorvAssetProperties* asset_ = nullptr;
  DorvScripts* scripts_ = nullptr;
  DorvNotes* notes_ = nullptr;
  DorvNote* note_ = nullptr;
  QWidget* notes_section_ = nullptr;
  DorvNotes* section_notes_ = nullptr;
};

}  // namespace dorv::desktop

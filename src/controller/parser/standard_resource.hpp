#pragma once
// What Containers and Assets of the desktop's read-only project tree share.
// Stored values are taken as they are: no type checks, no trimming.
//
// Ownership: a Container shares ownership of its children and Assets
// (std::shared_ptr), so a widget that keeps one keeps a copy of that
// shared_ptr and the object stays valid when an ancestor's load or reload
// rebuilds the tree. `parent` is a plain link, never owning: it points to the
// Container that currently lists the object, and is cleared when that
// Container drops the object (load, reload) or is destroyed. A kept object
// that was dropped is thus detached: still readable and reloadable, with no
// parent. Raw pointers and references (descendant_from_path) are for use
// within one call only.
#include <optional>
#include <string>
#include <vector>

#include "controller/enums.hpp"
#include "controller/parser/note.hpp"
#include "core/json.hpp"

namespace dorv::format {
class OpenFolder;
}

namespace dorv::controller {

class Container;

class StandardResource {
 public:
  virtual ~StandardResource() = default;
  StandardResource(const StandardResource&) = delete;
  StandardResource& operator=(const StandardResource&) = delete;

  // The resource's folder path.
  const std::string& id() const { return id_; }
  const std::string& resource_file() const { return resource_file_; }

  // As read from disk. Callers read them; code that changes one directly
  // calls forget_view(), since asdict() keeps its view.
  core::Json name = "";
  core::Json type = "";
  core::Json description = "";
  core::Json tags = core::Json::array();
  core::Json metadata = core::Json::object();
  std::vector<Note> notes;

  // The Container listing this object; null for a project's root and for an
  // object its Container has dropped. Not owned.
  Container* parent() const { return parent_; }

  // Rebuilds the object from its id; the parent link stays.
  virtual void reload() = 0;

  // {_id, name, type, tags, description, metadata, notes, parent}: notes as
  // their own views, the parent as its id (null without parent). Made at the
  // first call (the notes' content is read then) and kept until load or
  // reload, so matching many searches reads no files.
  const core::Json& asdict() const;
  void forget_view() const { view_.reset(); }

 protected:
  // Reads the resource file and the notes; the file's content stays in
  // `content_` for the derived parts.
  explicit StandardResource(std::string id);
  // Remembers the id only: for a resource that could not be read.
  struct Unread {};
  StandardResource(std::string id, Unread);
  // Opens the folder and reads the resource as the walk below reads it.
  void read_resource();
  // Reads the resource of `kind` from its open folder, which the walk has
  // probed already (`has_notes_folder` from that probe).
  void read_resource(const format::OpenFolder& folder, Resource kind, bool has_notes_folder);
  // The dictionary view built anew; derived kinds append their keys.
  virtual core::Json make_view() const;
  core::Json content_;

 private:
  friend class Container;  // links and unlinks its children and Assets
  void set_parent(Container* parent);
  void clear_fields();
  void take_fields();  // from `content_`

  std::string id_;
  std::string resource_file_;
  Container* parent_ = nullptr;
  mutable std::optional<core::Json> view_;
};

}  // namespace dorv::controller

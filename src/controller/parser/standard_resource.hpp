#pragma once
// What Containers and Assets of the desktop's read-only project tree share.
// Stored values are taken as they are: no type checks, no trimming.
#include <string>
#include <vector>

#include "controller/parser/note.hpp"
#include "core/json.hpp"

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

  core::Json name = "";
  core::Json type = "";
  core::Json description = "";
  core::Json tags = core::Json::array();
  core::Json metadata = core::Json::object();
  // Set by the parent's loading; not owned.
  Container* parent = nullptr;
  std::vector<Note> notes;

  // Rebuilds the object from its id; the parent link stays.
  virtual void reload() = 0;

  // {_id, name, type, tags, description, metadata, notes, parent}: notes as
  // their own views, the parent as its id (null without parent).
  virtual core::Json asdict() const;

 protected:
  // Reads the resource file and the notes; the file's content stays in
  // `content_` for the derived parts.
  explicit StandardResource(std::string id);
  void read_resource();
  core::Json content_;

 private:
  std::string id_;
  std::string resource_file_;
};

}  // namespace dorv::controller

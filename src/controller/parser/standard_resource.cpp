/*
 * Reads what Containers and Assets have in common and serves it as a cached JSON view. Both
 * read_resource overloads clear the fields, parse the file into `content_`, copy the known keys
 * out and then collect the notes, so a failed parse leaves defaults and not the values of an
 * earlier read. The view holds copies, so a new read or a new parent drops it.
 */
#include "controller/parser/standard_resource.hpp"

#include <filesystem>

#include "controller/dorv_error.hpp"
#include "controller/json_file.hpp"
#include "controller/parser/container.hpp"
#include "controller/parser/walk.hpp"
#include "controller/resource_files.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"
#include "format/open_folder.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;
using core::Json;

StandardResource::StandardResource(std::string id) : id_(std::move(id)) { read_resource(); }

StandardResource::StandardResource(std::string id, Unread) : id_(std::move(id)) {}

void StandardResource::clear_fields() {
  view_.reset();
  name = "";
  type = "";
  description = "";
  tags = Json::array();
  metadata = Json::object();
  notes.clear();
}

void StandardResource::take_fields() {
  if (!content_.is_object()) return;
  for (auto [key, field] : {std::pair{"name", &name},
                            {"type", &type},
                            {"description", &description},
                            {"tags", &tags},
                            {"metadata", &metadata}}) {
    // A missing key keeps the default set by clear_fields(), but a stored null replaces it.
    if (auto it = content_.find(key); it != content_.end()) *field = *it;
  }
}

void StandardResource::read_resource() {
  // An id named as a resource file is its own resource file.
  if (kind_of_file_name(id_)) {
    clear_fields();
    resource_file_ = id_;
    content_ = parse_json_file(resource_file_, /*prefix_read_errors=*/true);
    take_fields();
    const fs::path notes_folder = core::path_from_utf8(id_) / format::notes_folder_name;
    if (fs::is_directory(notes_folder)) {
      for (const auto& entry : fs::directory_iterator(notes_folder)) {
        if (entry.is_regular_file()) notes.emplace_back(core::utf8_from_path(entry.path()));
      }
    }
    return;
  }
  // Opened once; the same handle, kind and listing serve the overload below.
  OpenedResource opened = open_resource(id_);
  read_resource(opened.folder, opened.kind, opened.listing.has_notes_folder);
}

void StandardResource::read_resource(const format::OpenFolder& folder, Resource kind, bool has_notes_folder) {
  // This cannot loop: for such an id the other overload takes its file branch and returns without
  // calling back.
  if (kind_of_file_name(id_)) {
    read_resource();
    return;
  }
  clear_fields();
  const std::string file_name = resource_file_name(kind);
  resource_file_ = core::utf8_from_path(core::path_from_utf8(id_) / file_name);
  content_ = parse_json_file(resource_file_, /*prefix_read_errors=*/true, [&] { return folder.read(file_name); });
  take_fields();
  if (!has_notes_folder) return;
  const std::optional<format::OpenFolder> notes_folder = folder.sub(format::notes_folder_name);
  // The folder was there when probed but may be gone by now, which means no notes and not an
  // error.
  if (!notes_folder) return;
  const std::string prefix = core::utf8_from_path(core::path_from_utf8(id_) / format::notes_folder_name / "");
  for (auto& file : notes_folder->note_files()) notes.push_back(Note(prefix + file.name, file.changed));
}

void StandardResource::set_parent(Container* parent) {
  parent_ = parent;
  // The view contains the parent's id.
  view_.reset();
}

const Json& StandardResource::asdict() const {
  // Writes the mutable `view_` in a const method, so two threads must not make the first call on
  // one object together. If make_view() throws, nothing is stored and the next call tries again.
  if (!view_) view_ = make_view();
  return *view_;
}

Json StandardResource::make_view() const {
  Json note_views = Json::array();
  for (const auto& note : notes) note_views.push_back(note.asdict());
  return Json{{"_id", id_},
              {"name", name},
              {"type", type},
              {"tags", tags},
              {"description", description},
              {"metadata", metadata},
              {"notes", note_views},
              {"parent", parent_ ? Json(parent_->id()) : Json(nullptr)}};
}

}  // namespace dorv::controller

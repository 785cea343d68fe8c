#include "controller/parser/standard_resource.hpp"

#include <filesystem>

#include "controller/dorv_error.hpp"
#include "controller/json_file.hpp"
#include "controller/parser/container.hpp"
#include "controller/resource_files.hpp"
#include "core/paths.hpp"
#include "format/names.hpp"

namespace dorv::controller {

namespace fs = std::filesystem;
using core::Json;

StandardResource::StandardResource(std::string id) : id_(std::move(id)) { read_resource(); }

StandardResource::StandardResource(std::string id, Unread) : id_(std::move(id)) {}

void StandardResource::read_resource() {
  view_.reset();
  name = "";
  type = "";
  description = "";
  tags = Json::array();
  metadata = Json::object();
  notes.clear();
  auto file = folder_resource_file(id_);
  if (!file) throw DorvError(id_ + " is not a Dorv resource.");
  resource_file_ = *file;
  content_ = parse_json_file(resource_file_, /*prefix_read_errors=*/true);
  if (content_.is_object()) {
    for (auto [key, field] : {std::pair{"name", &name},
                              {"type", &type},
                              {"description", &description},
                              {"tags", &tags},
                              {"metadata", &metadata}}) {
      if (auto it = content_.find(key); it != content_.end()) *field = *it;
    }
  }
  const fs::path notes_folder = core::path_from_utf8(id_) / format::notes_folder_name;
  if (fs::is_directory(notes_folder)) {
    for (const auto& entry : fs::directory_iterator(notes_folder)) {
      if (entry.is_regular_file()) notes.emplace_back(core::utf8_from_path(entry.path()));
    }
  }
}

void StandardResource::set_parent(Container* parent) {
  parent_ = parent;
  view_.reset();
}

const Json& StandardResource::asdict() const {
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

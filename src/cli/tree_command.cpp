#include "cli/tree_command.hpp"

#include <filesystem>

namespace dorv::cli {
namespace fs = std::filesystem;

namespace {

std::string counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string display_name(const store::LocalContainer& container) {
  const core::Json* name = container.find("name");
  if (name && name->is_string()) return name->get<std::string>();
  return name ? name->dump() : fs::path(container.path()).filename().string();
}

void write_line(const store::LocalContainer& container, std::size_t depth, std::ostream& out) {
  out << std::string(2 * depth, ' ') << display_name(container) << "  (" << counted(container.assets().size(), "asset")
      << ", " << counted(container.scripts().size(), "script") << ")\n";
  for (const auto& child : container.children()) write_line(*child, depth + 1, out);
}

}  // namespace

TreeCommand::TreeCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("-r,--root", root_, "Project root folder (a Container)")->required();
  sub->add_flag("--json", json_, "Print every Container and Asset as one JSON document");
}

void TreeCommand::run() {
  // Ids are absolute paths whatever form the root was given in.
  const store::LocalDB db(store::absolute_root(root_));
  if (json_) {
    write_tree_json(db, out_);
  } else {
    write_tree_text(*db.root_container(), out_);
  }
  out_.flush();
}

void write_tree_text(const store::LocalContainer& root, std::ostream& out) { write_line(root, 0, out); }

namespace {

// `value` dumped with indent 4 as if it sat `depth` levels deep.
void append_value(const core::Json& value, std::size_t depth, std::string& out) {
  const std::string text = value.dump(4, ' ', false, core::Json::error_handler_t::replace);
  const std::string indent = "\n" + std::string(4 * depth, ' ');
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.append(text, start, end - start);
    out += indent;
  }
  out.append(text, start, std::string::npos);
}

// Text is gathered per object and handed to the stream in large pieces.
void flush_if_large(std::string& buffer, std::ostream& out) {
  if (buffer.size() < (1u << 20)) return;
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  buffer.clear();
}

void append_objects(const std::vector<store::LocalCollection::ObjectPtr>& objects, std::string& buffer,
                    std::ostream& out) {
  if (objects.empty()) {
    buffer += "[]";
    return;
  }
  buffer += "[";
  const char* object_separator = "\n";
  for (const auto& object : objects) {
    buffer += object_separator;
    buffer += "        {";
    const char* key_separator = "\n";
    for (const std::string& key : object->keys()) {
      buffer += key_separator;
      buffer += "            ";
      append_value(core::Json(key), 0, buffer);
      buffer += ": ";
      append_value(object->at(key), 3, buffer);
      key_separator = ",\n";
    }
    buffer += "\n        }";
    object_separator = ",\n";
    flush_if_large(buffer, out);
  }
  buffer += "\n    ]";
}

}  // namespace

// Streams what `tree_json(db).dump(4)` would print, without building the document.
void write_tree_json(const store::LocalDB& db, std::ostream& out) {
  std::string buffer = "{\n    \"containers\": ";
  append_objects(db.containers().objects(), buffer, out);
  buffer += ",\n    \"assets\": ";
  append_objects(db.assets().objects(), buffer, out);
  buffer += "\n}\n";
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

core::Json tree_json(const store::LocalDB& db) {
  core::Json containers = core::Json::array();
  for (const auto& container : db.containers().objects()) containers.push_back(container->to_json());
  core::Json assets = core::Json::array();
  for (const auto& asset : db.assets().objects()) assets.push_back(asset->to_json());
  return core::Json{{"containers", std::move(containers)}, {"assets", std::move(assets)}};
}

}  // namespace dorv::cli

/*
 * Renders a project folder as text in two ways and checks that they agree. dump() walks the parsed
 * Container objects in memory; expected_project() walks the disk with helpers that throw, and the
 * level that lists a folder turns the exception into an unreadable entry. Both sides write the
 * same lines in the same order (own view, file or failure, Assets, unreadable Assets, child paths,
 * children), so a change to the format on one side needs the same change on the other. The folder
 * must stay unchanged between the two walks, because children and notes come in directory listing
 * order.
 */
#pragma once
// The desktop parser's tree as canonical text (ids, order, views with notes
// and scripts, read failures), and the same text told from the desktop's
// reading rules the plainest way: std::filesystem, one path at a time, each
// resource probed and read on its own. Tests compare the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controller/dorv_error.hpp"
#include "controller/enums.hpp"
#include "controller/json_file.hpp"
#include "controller/lower_case.hpp"
#include "controller/parser/dorv_parser.hpp"
#include "controller/parser/read_failure.hpp"
#include "controller/resource_files.hpp"
#include "core/errors.hpp"
#include "core/paths.hpp"
#include "format/notes.hpp"

namespace dorv::controller::testing {

using core::Json;
namespace fs = std::filesystem;

// Both sides build their failure text here, so a mismatch comes from one of the four fields and
// not from the layout.
inline std::string failure_line(const ReadFailure& failure) {
  return failure.folder + " | " + failure.file + " | " + failure.reason + " | " + failure.raw;
}

// ---- The parser's tree as canonical text ------------------------------------

inline void dump_asset(const Asset& asset, const std::string& indent, std::string& out) {
  // The replace handler is needed because nlohmann's default throws on strings that are not valid
  // UTF-8, and some test projects hold such bytes. An indent of -1 keeps the view on one line.
  out += indent + "A " + asset.resource_file() + " " +
         asset.asdict().dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

inline void dump_container(const Container& container, const std::string& indent, std::string& out) {
  out += indent + "C " + container.asdict().dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  if (container.read_failure()) out += indent + "  failed " + failure_line(*container.read_failure()) + "\n";
  else out += indent + "  file " + container.resource_file() + "\n";
  for (const auto& asset : container.assets) {
    // The expected text has no such line, so a wrong parent pointer fails the comparison even when
    // the parent id in the view is right.
    if (asset->parent() != &container) out += indent + "  (parent link lost)\n";
    dump_asset(*asset, indent + "  ", out);
  }
  for (const auto& failure : container.unreadable_assets)
    out += indent + "  unreadable " + failure_line(failure) + "\n";
  // Written whether or not children are loaded, so a tree of objects that still held paths would
  // differ from the expected text.
  for (const auto& path : container.child_paths) out += indent + "  path " + path + "\n";
  if (!container.children_loaded()) return;
  for (const auto& child : container.children) {
    if (child->parent() != &container) out += indent + "  (parent link lost)\n";
    dump_container(*child, indent + "  ", out);
  }
}

inline std::string dump(const std::shared_ptr<Container>& root) {
  // A root that is no Container parses to null; expected_project() answers with the same word.
  if (!root) return "none\n";
  std::string out;
  dump_container(*root, "", out);
  return out;
}

// ---- The same rules, one path at a time -------------------------------------

inline Json note_views(const std::string& folder) {
  Json views = Json::array();
  const fs::path notes = core::path_from_utf8(folder) / "_notes";
  // is_directory and is_regular_file follow links: a linked note counts, while a dangling link or
  // a subfolder is passed over.
  if (!fs::is_directory(notes)) return views;
  for (const auto& entry : fs::directory_iterator(notes)) {
    if (!entry.is_regular_file()) continue;
    const auto time = format::note_time(entry.path(), format::NoteTime::desktop);
    views.push_back({{"title", core::utf8_from_path(entry.path().filename())},
                     {"created", format::note_time_text(time, format::NoteTime::desktop)},
                     {"content", core::read_file(entry.path())}});
  }
  return views;
}

struct Expected {
  std::string text;  // as dump() writes it
  // Starts as the bare name; expected_container() replaces it with the pair [name, path], so that
  // the id travels through the sort.
  Json name;         // for the order of Assets
};

inline Json base_view(const std::string& id, const Json& content, const Json& notes, const Json& parent) {
  Json view{{"_id", id},         {"name", ""},
            {"type", ""},        {"tags", Json::array()},
            {"description", ""}, {"metadata", Json::object()},
            {"notes", notes},    {"parent", parent}};
  // Stored values replace the defaults whatever their type, so "tags": null gives null and not [].
  // Content that is no object leaves the defaults. Assigning to a key that is already there keeps
  // its place, which counts because the text shows key order.
  if (content.is_object()) {
    for (const char* key : {"name", "type", "description", "tags", "metadata"}) {
      if (auto it = content.find(key); it != content.end()) view[key] = *it;
    }
  }
  return view;
}

// The resource's file and content, as the desktop reads them; throws as it does.
inline std::pair<std::string, Json> read_resource(const std::string& id) {
  const auto file = folder_resource_file(id);
  if (!file) throw DorvError(id + " is not a Dorv resource.");
  // The prefix puts the file's path in brackets before the reader's message, and that message ends
  // up in the raw part of a failure line.
  return {*file, parse_json_file(*file, /*prefix_read_errors=*/true)};
}

inline Expected expected_asset(const std::string& id, const std::string& parent, const std::string& indent) {
  const auto [file, content] = read_resource(id);
  Json view = base_view(id, content, note_views(id), parent);
  // A missing key and a stored null both come out as null here, unlike the fields of base_view(),
  // whose defaults are empty values.
  const auto value_of = [&](const char* key) {
    if (!content.is_object()) return Json(nullptr);
    auto it = content.find(key);
    return it == content.end() ? Json(nullptr) : *it;
  };
  view["file"] = value_of("file");
  view["creator"] = value_of("creator");
  const Json stored = value_of("creator_type");
  CreatorType type = CreatorType::user;
  // Missing, null and "" mean user. A string such as "robot" is refused by enum_by_value, and a
  // number such as 3 throws "3 is not a valid CreatorType"; either way the caller lists the Asset
  // as unreadable.
  if (stored.is_string() && stored != "") type = enum_by_value<CreatorType>(stored.get<std::string>());
  else if (!stored.is_null() && stored != "") throw core::ValueError(stored.dump() + " is not a valid CreatorType");
  view["creator_type"] = enum_value(type);
  return {indent + "A " + file + " " + view.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n", view["name"]};
}

inline std::string unreadable_text(const std::string& id, const ReadFailure& failure, const Json& parent,
                                   const std::string& indent) {
  // A null content leaves the shared fields at their defaults, so an unreadable Container shows
  // its id and parent but no name, notes or children.
  Json view = base_view(id, Json(), Json::array(), parent);
  view["children"] = Json::array();
  view["assets"] = Json::array();
  view["scripts"] = Json::array();
  return indent + "C " + view.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n" + indent + "  failed " +
         failure_line(failure) + "\n";
}

inline std::string expected_container(const std::string& id, const Json& parent, bool with_children,
                                      const std::string& indent) {
  // The order of reading decides which failure is reported: the resource file first, then notes,
  // then scripts. Exceptions from these reach the caller, while those from entries of the folder
  // are caught in the loop below.
  const auto [file, content] = read_resource(id);
  Json view = base_view(id, content, note_views(id), parent);
  if (folder_resource_kind(id) != Resource::container) throw DorvError(id + " is not a Container.");
  Json scripts = Json::array();
  const fs::path scripts_file = core::path_from_utf8(id) / "_scripts.json";
  // A dangling link does not exist for this check, so the scripts stay an empty list.
  if (fs::exists(scripts_file)) {
    scripts = parse_json_text(core::read_file(scripts_file), core::utf8_from_path(scripts_file), false);
  }
  Json children = Json::array();
  std::vector<Expected> assets;
  std::string children_text, failures, paths;
  for (const auto& entry : fs::directory_iterator(core::path_from_utf8(id))) {
    const std::string path = core::utf8_from_path(entry.path());
    std::optional<Resource> kind;
    try {
      kind = folder_resource_kind(path);
    } catch (const std::exception& error) {
      // A folder whose kind cannot be told still stands among the children when objects are
      // wanted. When paths are wanted it is left out of both the view and the path lines.
      if (with_children) {
        children.push_back(path);
        children_text += unreadable_text(path, read_failure(path, error), id, indent + "  ");
      }
      continue;
    }
    if (kind == Resource::container) {
      children.push_back(path);
      if (!with_children) {
        paths += indent + "  path " + path + "\n";
        continue;
      }
      // Caught per child, so one unreadable subtree becomes a single entry and its siblings are
      // still read.
      try {
        children_text += expected_container(path, id, true, indent + "  ");
      } catch (const std::exception& error) {
        children_text += unreadable_text(path, read_failure(path, error), id, indent + "  ");
      }
    } else if (kind == Resource::asset) {
      try {
        assets.push_back(expected_asset(path, id, indent + "  "));
        // The path is a string, so nlohmann cannot take the two values for key and value pairs and
        // builds an array.
        assets.back().name = Json{assets.back().name, path};
      } catch (const std::exception& error) {
        failures += indent + "  unreadable " + failure_line(read_failure(path, error)) + "\n";
      }
    }
  }
  const auto key = [](const Json& name) {
    // A name that is no string sorts by its JSON text: 3 sorts as "3", before "a".
    return unicode_lower(name.is_string() ? name.get<std::string>() : name.dump());
  };
  // Stable, so names equal in lower case, such as "b" and "B", keep their listing order as in the
  // parser.
  std::stable_sort(assets.begin(), assets.end(),
                   [&](const Expected& a, const Expected& b) { return key(a.name[0]) < key(b.name[0]); });
  Json asset_ids = Json::array();
  std::string assets_text;
  for (const Expected& asset : assets) {
    asset_ids.push_back(asset.name[1]);
    assets_text += asset.text;
  }
  view["children"] = children;
  view["assets"] = asset_ids;
  view["scripts"] = scripts;
  return indent + "C " + view.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n" + indent + "  file " + file +
         "\n" + assets_text + failures + paths + children_text;
}

// What parse_as_project gives, told path by path.
inline std::string expected_project(const std::string& root, bool with_children = true) {
  try {
    // The kind itself can throw, for instance when both resource files are present; the root is
    // then shown as unreadable and not as "none".
    if (folder_resource_kind(root) != Resource::container) return "none\n";
    return expected_container(root, nullptr, with_children, "");
  } catch (const std::exception& error) {
    return unreadable_text(root, read_failure(root, error), nullptr, "");
  }
}

// Every way the desktop builds the tree at `root` gives what the rules say:
// the whole project, a Container loaded with child paths, and a tree after
// reload with and without children.
inline void expect_parser_follows_rules(const std::string& root) {
  EXPECT_EQ(dump(DorvParser::parse_as_project(root)), expected_project(root));
  try {
    if (DorvParser::object_type(root) != Resource::container) return;
  } catch (const DorvError&) {
    return;  // both resource files: parse_as_project reports it
  }
  try {
    Container without(root, /*children=*/false);
    // dump() takes a shared_ptr, but this Container lives on the stack, so the deleter does
    // nothing.
    EXPECT_EQ(dump(std::shared_ptr<Container>(&without, [](Container*) {})), expected_project(root, false));
  } catch (const std::exception&) {
    // An unreadable root: the constructor throws what parse_as_project reports.
    EXPECT_NE(dump(DorvParser::parse_as_project(root)).find("\n  failed "), std::string::npos);
    // The reloads below start from a Container built directly, which an unreadable root does not
    // allow.
    return;
  }
  auto tree = std::make_shared<Container>(root, true);
  tree->reload(/*with_children=*/true);
  EXPECT_EQ(dump(tree), expected_project(root)) << "after reload(true)";
  tree->reload(/*with_children=*/false);
  // Still compared with the full tree: reload(false) keeps the children it already holds as
  // objects.
  EXPECT_EQ(dump(tree), expected_project(root)) << "after reload(false)";
}

}  // namespace dorv::controller::testing

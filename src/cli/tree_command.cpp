/*
 * Prints the Container tree as indented text, a Graphviz graph or JSON. Text and DOT load a
 * LocalDB and walk it recursively from the root, each parent before its children. The JSON of the
 * command takes another path: stream_tree_json lets the loader feed a TreeTextSink, which turns
 * each object into compact text as it is loaded and indents it when writing, so the whole document
 * never exists as one JSON value. The append functions must give the same bytes as the JSON
 * library's dump, which is what tree_json goes through.
 */
#include "cli/tree_command.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "cli/record_list.hpp"
#include "core/terminal_text.hpp"

namespace dorv::cli {
namespace fs = std::filesystem;

namespace {

// Zero takes the plural: "0 assets", "1 asset", "2 assets".
std::string counted(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string display_name(const store::LocalContainer& container) {
  // A name that is not a string is shown as its JSON text, so the number 42 gives "42"; without
  // the key the folder's own name is used.
  const core::Json* name = container.find("name");
  if (name && name->is_string()) return name->get<std::string>();
  return name ? name->dump() : fs::path(container.path()).filename().string();
}

// "  site" and "  #north #coastal" after the name, when the Container has them.
std::string type_and_tags(const store::LocalContainer& container) {
  std::string text;
  const core::Json* type = container.find("type");
  if (type && type->is_string() && !type->get<std::string>().empty()) text += "  " + type->get<std::string>();
  const core::Json* tags = container.find("tags");
  // Tags that are not strings are shown as JSON: ["north", 3] gives "  #north #3".
  if (tags && tags->is_array() && !tags->empty()) {
    text += " ";
    for (const auto& tag : *tags) text += " #" + (tag.is_string() ? tag.get<std::string>() : tag.dump());
  }
  return text;
}

// Children in the file system's order, or by display name.
std::vector<const store::LocalContainer*> ordered_children(const store::LocalContainer& container, bool sort) {
  // Borrowed pointers: the Container still owns its children, so the list must not outlive it.
  std::vector<const store::LocalContainer*> children;
  for (const auto& child : container.children()) children.push_back(child.get());
  if (sort) {
    // Stable, so siblings with equal names stay in the file system's order. Names compare by
    // bytes, which puts "B" before "a".
    std::stable_sort(children.begin(), children.end(),
                     [](const auto* a, const auto* b) { return display_name(*a) < display_name(*b); });
  }
  return children;
}

void write_line(const store::LocalContainer& container, std::size_t depth, bool sort, std::ostream& out) {
  // Name, type and tags are escaped together, so a newline in one of them cannot break the layout
  // of one line for each Container.
  out << std::string(2 * depth, ' ') << core::escape_controls(display_name(container) + type_and_tags(container))
      << "  (" << counted(container.assets().size(), "asset") << ", " << counted(container.scripts().size(), "script")
      << ")\n";
  for (const auto* child : ordered_children(container, sort)) write_line(*child, depth + 1, sort, out);
}

// A double-quoted DOT identifier.
std::string dot_quoted(const std::string& text) {
  // A quote or backslash gets a backslash before it, and a newline becomes the two characters \n,
  // which Graphviz draws as a line break in a label.
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (c == '\n') {
      quoted += "\\n";
      continue;
    }
    quoted += c;
  }
  return quoted + "\"";
}

void write_dot_container(const store::LocalContainer& container, bool sort, const DotStatus* status,
                         std::ostream& out) {
  // The path identifies the node, because display names may repeat across the tree.
  const std::string id = dot_quoted(container.path());
  std::string label = display_name(container) + type_and_tags(container);
  std::string style;
  if (status) {
    // Absence from the map means up to date and gives the first colour; a Container that is
    // present gets the second colour and its reason on a second label line. A null status leaves
    // the nodes unstyled.
    const auto reason = status->find(container.path());
    if (reason == status->end()) {
      style = ", style=filled, fillcolor=\"#c8e6c9\"";
    } else {
      label += "\n" + reason->second;
      style = ", style=filled, fillcolor=\"#ffe0b2\"";
    }
  }
  out << "  " << id << " [shape=box, label=" << dot_quoted(label) << style << "];\n";
  std::size_t index = 0;
  for (const auto& association : container.scripts()) {
    const core::Json* script =
        association.is_object() && association.contains("script") ? &association["script"] : nullptr;
    // An association without a script text still gets a node, with an empty file name and tooltip.
    const std::string path = script && script->is_string() ? script->get<std::string>() : "";
    // Numbered by position, so a script listed twice, or under several Containers, gets a node
    // each time: PATH#script0, PATH#script1.
    const std::string node = dot_quoted(container.path() + "#script" + std::to_string(index++));
    std::string script_label = fs::path(path).filename().string();
    if (association.contains("priority")) script_label += " (" + association["priority"].dump() + ")";
    // A missing autorun counts as true; any value other than true gives a dashed outline.
    const bool autorun = !association.contains("autorun") || association["autorun"] == true;
    out << "  " << node << " [shape=note, label=" << dot_quoted(script_label) << (autorun ? "" : ", style=dashed")
        << ", tooltip=" << dot_quoted(path) << "];\n";
    out << "  " << id << " -> " << node << " [arrowhead=none, style=dotted];\n";
  }
  for (const auto* child : ordered_children(container, sort)) {
    // The edge names the child before its own node line is written. DOT allows this, and the later
    // line sets the shape and label.
    out << "  " << id << " -> " << dot_quoted(child->path()) << ";\n";
    write_dot_container(*child, sort, status, out);
  }
}

}  // namespace

TreeCommand::TreeCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("-r,--root", root_, "Project root folder (a Container; default: the current folder)");
  sub->add_flag("--json", json_, "Print every Container and Asset as one JSON document (as --format json)");
  sub->add_option("--format", format_, "text (the default), json, or dot (a Graphviz graph of Containers and scripts)")
      ->check(CLI::IsMember({"text", "json", "dot"}));
  sub->add_flag("--sort", sort_, "Order sibling Containers by name (runs keep the file system's order)");
  sub->add_flag("--changed-info", changed_info_,
                "With --format dot: colour Containers that run --changed would run, with the reason");
}

void TreeCommand::run() {
  // Ids are absolute paths whatever form the root was given in.
  const std::string root_id = store::absolute_root(root_);
  // Tested first, so --json wins over --format dot. The JSON path does not read --sort, and it
  // returns before a LocalDB is built.
  if (json_ || format_ == "json") {
    stream_tree_json(root_id, out_);
    out_.flush();
    return;
  }
  const auto db = std::make_shared<const store::LocalDB>(root_id);
  if (format_ == "dot") {
    if (!changed_info_) {
      write_tree_dot(*db->root_container(), out_, sort_);
    } else {
      // The empty last argument is an unset script selection, so the reasons are worked out
      // without a filter.
      const DotStatus status =
          dot_status(analysis::changed_status(db, root_id, analysis::RunState::load(db->root()), {}));
      write_tree_dot(*db->root_container(), out_, sort_, &status);
    }
  } else {
    write_tree_text(*db->root_container(), out_, sort_);
  }
  out_.flush();
}

DotStatus dot_status(const std::vector<analysis::ContainerStatus>& statuses) {
  DotStatus status;
  for (const auto& container : statuses) {
    // Left out rather than stored with an empty text, because write_dot_container takes a missing
    // id as up to date.
    if (!container.reason) continue;
    std::string text = container.reason->kind;
    if (!container.reason->path.empty()) text += ": " + container.reason->path;
    // emplace keeps the first text if an id comes up twice.
    status.emplace(container.id, std::move(text));
  }
  return status;
}

void write_tree_text(const store::LocalContainer& root, std::ostream& out, bool sort) {
  write_line(root, 0, sort, out);
}

void write_tree_dot(const store::LocalContainer& root, std::ostream& out, bool sort, const DotStatus* status) {
  out << "digraph dorv {\n  rankdir=TB;\n  node [fontname=\"Helvetica\"];\n";
  write_dot_container(root, sort, status, out);
  out << "}\n";
}

// Streams what `tree_json(db).dump(4)` would print, without building the document.
void write_tree_json(const store::LocalDB& db, std::ostream& out) {
  // Both lists go through the one buffer, so text added between the calls lands in its place, and
  // the last write sends what the buffer still holds.
  std::string buffer = "{\n    \"containers\": ";
  append_records(db.containers().objects(), buffer, out);
  buffer += ",\n    \"assets\": ";
  append_records(db.assets().objects(), buffer, out);
  buffer += "\n}\n";
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
}

namespace {

using Serializer = nlohmann::detail::serializer<core::Json>;

// `text` as the serializer writes a string (no ASCII escapes of non-ASCII
// text): ASCII here, byte by byte; anything else through the serializer,
// which checks the UTF-8 and replaces what is not.
void append_string(const std::string& text, Serializer& serializer, std::string& out) {
  // The serializer must be bound to `out` itself, as both ways of writing append to the same
  // string. The scan runs before anything is appended, so text with a non-ASCII byte near its end
  // is not written twice.
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      serializer.dump(core::Json(text), false, false, 0);
      return;
    }
  }
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  // Start of the stretch not copied yet. Plain characters just move `at` on, and a stretch is
  // appended in one go when a character needs an escape or the text ends.
  const char* run = text.data();
  const char* const end = run + text.size();
  for (const char* at = run; at < end; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(run, at);
    run = at + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xf];
    }
  }
  out.append(run, end);
  out += '"';
}

// `value` as `dump()` writes it: texts and structure here, numbers and
// literals through the serializer.
void append_compact(const core::Json& value, Serializer& serializer, std::string& out) {
  switch (value.type()) {
    case core::Json::value_t::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        if (!first) out += ',';
        first = false;
        append_string(key, serializer, out);
        out += ':';
        append_compact(member, serializer, out);
      }
      out += '}';
      return;
    }
    case core::Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const core::Json& element : value) {
        if (!first) out += ',';
        first = false;
        append_compact(element, serializer, out);
      }
      out += ']';
      return;
    }
    case core::Json::value_t::string: append_string(value.get_ref<const std::string&>(), serializer, out); return;
    // Compact output with no indentation, so numbers, booleans and null get the library's own
    // spelling, without a second formatter to keep in step.
    default: serializer.dump(value, false, false, 0);
  }
}

// The mapping view as compact JSON text, keys in view order, through one
// serializer (one per value would make a string and look up the locale each).
// The keys are those of `keys()` without making the list: the object file's
// own, each with the view's value, then the view's keys the file lacks.
void append_compact_text(const store::LocalObject& object, std::string& text) {
  // The order matters: the first three keys serve both kinds of object, and the last three are
  // reached for Containers alone, through view_count.
  static constexpr const char* view_keys[] = {"_id", "notes", "parent", "assets", "children", "scripts"};
  const std::size_t view_count = object.kind() == format::kind_name(format::Kind::container) ? 6 : 3;
  const auto is_view_key = [&](const std::string& key) {
    for (std::size_t i = 0; i < view_count; ++i) {
      if (key == view_keys[i]) return true;
    }
    return false;
  };
  text += '{';
  // Appends straight to `text`, after the brace already there. Invalid UTF-8 is replaced instead
  // of throwing, so one bad name does not end the listing.
  Serializer serializer(nlohmann::detail::output_adapter<char>(text), ' ', core::Json::error_handler_t::replace);
  bool first = true;
  const auto member = [&](const std::string& key, const core::Json& value) {
    if (!first) text += ',';
    first = false;
    append_string(key, serializer, text);
    text += ':';
    append_compact(value, serializer, text);
  };
  const core::Json& meta = object.meta();
  // For an Asset file with the keys name and notes, name is written with the file's value and
  // notes with the view's; the loop below then adds _id and parent, which the file lacks.
  for (const auto& [key, value] : meta.items()) member(key, is_view_key(key) ? object.at(key) : value);
  for (std::size_t i = 0; i < view_count; ++i) {
    if (!meta.contains(view_keys[i])) member(view_keys[i], object.at(view_keys[i]));
  }
  text += '}';
}

// Compact JSON text written as `dump(4)` writes it, `depth` levels deep: a
// line per member, empty objects and lists kept on one line. What lies
// between the marks that break lines is copied in runs.
void append_indented(std::string_view compact, std::size_t depth, std::string& out) {
  // Expects valid compact JSON without spaces between tokens. At depth 2, {"a":[1]} puts "a" on a
  // line with 12 spaces, 1 on a line with 16, then the closing marks at 12 and 8. The first line
  // is not indented here; the caller has written its spaces.
  const char* at = compact.data();
  const char* const end = at + compact.size();
  const char* run = at;  // not yet copied
  const auto new_line = [&] {
    out += '\n';
    out.append(4 * depth, ' ');
  };
  while (at < end) {
    switch (*at) {
      case '"':
        // To the closing quote: the next quote not escaped by a backslash.
        for (++at;;) {
          // Strings are skipped whole, as a comma or brace inside one is not structure. In "a\"b"
          // the first quote found has a backslash before it, so the search resumes after that
          // pair, at b, and the next quote closes the string. Stepping over two characters also
          // handles an escaped backslash.
          const auto* quote = static_cast<const char*>(std::memchr(at, '"', end - at));
          if (!quote) {
            at = end;
            break;
          }
          const auto* escape = static_cast<const char*>(std::memchr(at, '\\', quote - at));
          if (!escape) {
            at = quote + 1;
            break;
          }
          at = escape + 2;
        }
        break;
      case '{':
      case '[':
        // Both marks stay in the current run and the depth is unchanged, which keeps {} and [] on
        // one line.
        if (at + 1 < end && (at[1] == '}' || at[1] == ']')) {
          at += 2;
          break;
        }
        // The opening mark is copied before the line breaks, and the depth grows first so that the
        // new line is indented for the members.
        out.append(run, ++at);
        ++depth;
        new_line();
        run = at;
        break;
      case '}':
      case ']':
        // The closing mark belongs on the new line, so the copy stops before it, the depth drops
        // first, and the mark itself starts the next run.
        out.append(run, at);
        --depth;
        new_line();
        run = at++;
        break;
      case ',':
        out.append(run, ++at);
        new_line();
        run = at;
        break;
      case ':':
        out.append(run, at);
        out += ": ";
        run = ++at;
        break;
      default: ++at;
    }
  }
  out.append(run, end);
}

// Keeps each object's text in pre-order of its Container: Containers in the
// order reached, each Container's Assets beside it.
class TreeTextSink final : public store::LoadSink {
 public:
  void container_reached(const store::LocalContainer&) override {
    // Takes a slot before any child is reached, which gives pre-order although a Container's text
    // arrives when it is complete. Calls must nest: each Container reached is closed by its
    // container_loaded, innermost first, and open_ is the stack that matches them.
    open_.push_back(containers_.size());
    containers_.emplace_back();
    assets_.emplace_back();
  }
  void asset_loaded(const store::LocalAsset& asset) override {
    // Assets go to the innermost open Container, so one must be open. They share one string, a
    // line each, which saves a string for every Asset.
    std::string& text = assets_[open_.back()];
    append_compact_text(asset, text);
    text += '\n';  // never inside compact JSON text
  }
  // Texts are kept at their size: grown by doubling, they would hold up to twice it.
  void container_loaded(const store::LocalContainer& container) override {
    // Clearing keeps the capacity, so the working string is reused from one Container to the next.
    scratch_.clear();
    append_compact_text(container, scratch_);
    containers_[open_.back()] = scratch_;
    assets_[open_.back()].shrink_to_fit();
    open_.pop_back();
  }

  void write(std::ostream& out) {
    std::string buffer = "{\n    \"containers\": [";
    const char* separator = "\n";
    for (std::string& text : containers_) {
      buffer += separator;
      buffer += "        ";
      append_indented(text, 2, buffer);
      // Swapping with an empty string gives the memory back at once, where clear() would keep it.
      // Writing therefore uses up the sink: a second call would not print the same document.
      std::string().swap(text);
      separator = ",\n";
      flush_if_large(buffer, out);
    }
    // An empty list closes on the same line, as dump(4) writes it.
    buffer += containers_.empty() ? "]" : "\n    ]";
    buffer += ",\n    \"assets\": [";
    separator = "\n";
    for (std::string& texts : assets_) {
      // Each Asset's text ends with a newline, so the search finds a full record each time and
      // leaves no remainder behind.
      for (std::size_t start = 0, end; (end = texts.find('\n', start)) != std::string::npos; start = end + 1) {
        buffer += separator;
        buffer += "        ";
        append_indented(std::string_view(texts).substr(start, end - start), 2, buffer);
        separator = ",\n";
        flush_if_large(buffer, out);
      }
      std::string().swap(texts);
    }
    // The separator still being a newline shows that no Asset was written. assets_.empty() would
    // not tell, since each Container has a slot there even without Assets.
    buffer += *separator == '\n' ? "]" : "\n    ]";
    buffer += "\n}\n";
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  }

 private:
  // Index k in both lists is the same Container; container_reached grows them together.
  std::vector<std::string> containers_;
  std::vector<std::string> assets_;
  std::vector<std::size_t> open_;  // slots of the Containers reached and not complete
  std::string scratch_;
};

}  // namespace

void stream_tree_json(const std::string& root, std::ostream& out) {
  TreeTextSink sink;
  // Loading ends before the first byte is written, so a load that throws leaves no half document
  // on the output.
  store::LocalContainer::stream(root, sink);
  sink.write(out);
}

core::Json tree_json(const store::LocalDB& db) {
  core::Json containers = core::Json::array();
  for (const auto& container : db.containers().objects()) containers.push_back(container->to_json());
  core::Json assets = core::Json::array();
  for (const auto& asset : db.assets().objects()) assets.push_back(asset->to_json());
  return core::Json{{"containers", std::move(containers)}, {"assets", std::move(assets)}};
}

}  // namespace dorv::cli

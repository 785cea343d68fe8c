/*
 * Reports which script made an Asset, and from what, by reading its provenance record. run()
 * resolves the given path to a project root and an Asset, then either prints that one record or,
 * with the tree option, lets Walk recurse from the Asset through the Assets its record names as
 * inputs. The text and JSON walks share one scheme: a stack of ancestors stops loops, and each
 * level hands its children the files it read, so that an Asset without a record can show which of
 * its files were used.
 */
#include "cli/why_command.hpp"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "analysis/provenance.hpp"
#include "cli/json_report.hpp"
#include "core/json.hpp"
#include "core/terminal_text.hpp"

namespace dorv::cli {
using core::Json;

namespace {

Json status_json(const analysis::ProvenanceStatus& status) {
  return Json{{"current", status.current()},
              {"script_changed", status.script_changed},
              {"changed_inputs", status.changed_inputs},
              {"removed_inputs", status.removed_inputs},
              {"text", status.text()}};
}

// Ends without a newline because run() continues the sentence.
std::string raw_line(const std::string& asset) { return core::escape_controls(asset) + ": no script made it"; }

// By Asset folder, the files of it that `record` (the Asset made from them) read, object files left out.
std::unordered_map<std::string, std::vector<std::string>> files_read(const Json& record) {
  std::unordered_map<std::string, std::vector<std::string>> files;
  for (const auto& input : analysis::record_list(record, "inputs")) {
    if (!input.is_object()) continue;
    const std::string asset = input.value("asset", std::string());
    const std::string path = input.value("path", std::string());
    // The length test comes first because size() - 12 is unsigned and would wrap for a shorter
    // path; 12 is the length of the suffix.
    if (asset.empty() || (path.size() >= 12 && path.compare(path.size() - 12, 12, "/_asset.json") == 0)) continue;
    files[asset].push_back(path);
  }
  return files;
}

using FilesRead = std::unordered_map<std::string, std::vector<std::string>>;

const std::vector<std::string>& files_of(const FilesRead* files, const std::string& asset) {
  // Static, so that the returned reference stays valid when there is no parent or the parent lists
  // no file of this Asset.
  static const std::vector<std::string> none;
  if (!files) return none;
  const auto found = files->find(asset);
  return found == files->end() ? none : found->second;
}

struct Walk {
  const std::string& root;
  // Only the text walk fills this; the JSON walk expands a shared input again under each Asset
  // made from it.
  std::set<std::string> shown;

  // `path` holds the ancestors of `asset` and is the same again on return; `made` is the parent's
  // files by Asset, null at the top, where no "files" key is written.
  Json tree_json(const std::string& asset, std::vector<std::string>& path, const FilesRead* made = nullptr) {
    Json node{{"asset", asset}};
    const std::optional<Json> record = analysis::read_provenance(root, asset);
    if (!record) {
      node["record"] = nullptr;
      if (made) node["files"] = files_of(made, asset);
      return node;
    }
    node["record"] = *record;
    node["status"] = status_json(analysis::provenance_status(root, *record));
    Json inputs = Json::array();
    path.push_back(asset);
    const FilesRead files = files_read(*record);
    for (const auto& input : analysis::direct_input_assets(root, *record)) {
      if (std::find(path.begin(), path.end(), input) != path.end()) continue;  // a loop of stale records
      // `files` lives in this frame, which outlasts the recursive call that points to it.
      inputs.push_back(tree_json(input, path, &files));
    }
    path.pop_back();
    node["inputs"] = std::move(inputs);
    return node;
  }

  void tree_text(const std::string& asset, int depth, std::vector<std::string>& path, std::ostream& out,
                 const FilesRead* made = nullptr) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    const std::optional<Json> record = analysis::read_provenance(root, asset);
    if (!record) {
      std::string files;
      for (const auto& file : files_of(made, asset)) {
        // Builds " (a, b" piece by piece; the closing bracket is added below only when there was a
        // file.
        files += (files.empty() ? " (" : ", ") + core::escape_controls(file);
      }
      out << indent << core::escape_controls(asset) << (files.empty() ? "" : files + ")") << ": no script made it\n";
      return;
    }
    // Marked before descending. When B and C were both made from D, the second line for D ends in
    // "(its inputs above)" and goes no deeper. An Asset without a record has returned earlier, so
    // it is listed again under another reader, with that reader's files.
    const bool again = !shown.insert(asset).second;
    const analysis::ProvenanceStatus status = analysis::provenance_status(root, *record);
    out << indent << core::escape_controls(asset) << ": made by "
        << core::escape_controls(analysis::record_map(*record, "script").value("path", std::string())) << ", "
        << status.text() << (again ? " (its inputs above)" : "") << "\n";
    if (again) return;
    path.push_back(asset);
    const FilesRead files = files_read(*record);
    for (const auto& input : analysis::direct_input_assets(root, *record)) {
      // Without this test an ancestor would still get a line, as `shown` only cuts off what lies
      // below it.
      if (std::find(path.begin(), path.end(), input) != path.end()) continue;
      tree_text(input, depth + 1, path, out, &files);
    }
    path.pop_back();
  }
};

}  // namespace

WhyCommand::WhyCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("PATH", path_, "An Asset's folder or its data file.")->required();
  json_.declare(sub, "Print the provenance record as JSON, with whether it is current.");
  sub->add_flag("--tree", tree_, "Walk back through the Assets it was made from, to the files no script made.");
}

void WhyCommand::run() {
  const analysis::AssetPlace place = analysis::asset_place(path_);
  Walk walk{place.project_root, {}};
  std::vector<std::string> path;
  if (tree_) {
    if (json_) write_json_report(out_, walk.tree_json(place.asset, path));
    else walk.tree_text(place.asset, 0, path, out_);
    out_.flush();
    return;
  }
  const std::optional<Json> record = analysis::read_provenance(place.project_root, place.asset);
  if (!record) {
    if (json_) write_json_report(out_, Json{{"asset", place.asset}, {"record", nullptr}});
    else out_ << raw_line(place.asset) << " in a recording run (it has no provenance record).\n";
    out_.flush();
    return;
  }
  const analysis::ProvenanceStatus status = analysis::provenance_status(place.project_root, *record);
  if (json_) {
    // A copy, since `record` is const; here the status joins the record's own keys, while a tree
    // node keeps the two side by side.
    Json shown = *record;
    shown["status"] = status_json(status);
    write_json_report(out_, shown);
  } else {
    out_ << core::escape_controls(place.asset) << "\n" << analysis::provenance_summary(*record, status);
  }
  out_.flush();
}

}  // namespace dorv::cli

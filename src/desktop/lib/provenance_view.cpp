/*
 * Turns an Asset's provenance record into texts and a bounded list of inputs to show. The Asset is
 * located first, and a failure there gives an empty view. Reading the record, working out its
 * status and collecting the inputs share a second try block, where a failure becomes the view's
 * error text. Inputs that belong to an Asset are merged into one entry for that Asset.
 */
#include "desktop/lib/provenance_view.hpp"

#include <QDir>
#include <algorithm>
#include <map>
#include <optional>

#include "analysis/provenance.hpp"
#include "core/json.hpp"
#include "format/names.hpp"

namespace dorv::desktop {

namespace {

// A missing key and a value that is not a string both give an empty text, so callers test only for
// empty.
std::string text_of(const core::Json& value, const char* key) {
  const auto found = value.find(key);
  return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool is_project_file(const std::string& path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as the
  // name.
  const std::string name = path.substr(path.rfind('/') + 1);
  return name == format::asset_file_name || name == format::container_file_name || name == format::scripts_file_name;
}

bool listed(const std::vector<std::string>& paths, const std::string& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

}  // namespace

ProvenanceView read_provenance_view(const QString& asset_folder) {
  ProvenanceView view;
  analysis::AssetPlace place;
  try {
    place = analysis::asset_place(asset_folder.toStdString());
  } catch (const std::exception&) {
    return view;  // no Asset of a project
  }
  try {
    const std::optional<core::Json> record = analysis::read_provenance(place.project_root, place.asset);
    if (!record) return view;
    view.recorded = true;
    const analysis::ProvenanceStatus status = analysis::provenance_status(place.project_root, *record);
    view.line = QString::fromStdString(analysis::provenance_line(*record, status));
    view.summary = QString::fromStdString(place.asset + "\n" + analysis::provenance_summary(*record, status));

    // One entry per input Asset (in the record's order), then the files of no Asset.
    const QDir root(QString::fromStdString(place.project_root));
    std::vector<std::string> order;
    std::map<std::string, QString> notes;
    std::vector<ProvenanceInput> files;
    for (const auto& input : analysis::record_list(*record, "inputs")) {
      if (!input.is_object()) continue;
      const std::string path = text_of(input, "path");
      const std::string asset = text_of(input, "asset");
      const QString note = listed(status.changed_inputs, path)   ? QStringLiteral("changed since")
                           : listed(status.removed_inputs, path) ? QStringLiteral("removed since")
                                                                 : QString();
      if (!asset.empty()) {
        if (asset == place.asset) continue;
        // Must come before notes[asset], which inserts the key and would make the Asset look
        // already listed.
        if (!notes.count(asset)) order.push_back(asset);
        QString& kept = notes[asset];
        // The first note that is not empty stays: files noted "", "changed since", "removed since"
        // leave the Asset at "changed since".
        if (kept.isEmpty()) kept = note;
      } else if (!path.empty() && !is_project_file(path)) {
        files.push_back({QString::fromStdString(path), root.filePath(QString::fromStdString(path)), note});
      }
    }
    for (const auto& asset : order) {
      const QString label = QString::fromStdString(asset);
      view.inputs.push_back({label, root.filePath(label), notes[asset]});
    }
    view.inputs.insert(view.inputs.end(), files.begin(), files.end());
    if (view.inputs.size() > ProvenanceView::max_inputs) {
      // Counted before the resize: 230 inputs give 30 left out. Loose files stand last, so they
      // are cut first.
      view.left_out = view.inputs.size() - ProvenanceView::max_inputs;
      view.inputs.resize(ProvenanceView::max_inputs);
    }
  } catch (const std::exception& e) {
    // Set here too, because read_provenance can throw before the flag is set above.
    view.recorded = true;
    view.error = QString::fromUtf8(e.what());
  }
  return view;
}

}  // namespace dorv::desktop

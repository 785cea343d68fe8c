#pragma once
// The record incremental runs keep in ROOT/.dorv/state.json: for each
// Container, per script the content hash it ran with and the digest of the
// Container's files when its last script ended, and the stamps of the files
// as last recorded (to name the first one that differs). Only runs given
// --changed or --force write it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/file_snapshot.hpp"
#include "runners/run_options.hpp"
#include "store/local.hpp"

namespace dorv::analysis {

struct ScriptRecord {
  std::string hash;        // content hash of the script as it ran
  std::uint64_t tree = 0;  // digest of the Container's files when its last script ended
  bool failed = false;
};

class RunState {
 public:
  // ROOT/.dorv/state.json.
  static std::filesystem::path file(const std::string& root);
  // The state of the project at `root`; none yet gives an empty one. A file
  // that does not read as one throws ValueError naming it.
  static RunState load(const std::string& root);
  // Written atomically, the folder made when missing.
  void save(const std::string& root) const;

  // By Container path relative to the root ("" for the root), then by script key.
  std::map<std::string, std::map<std::string, ScriptRecord>> containers;
  // Stamps by path relative to the root: (size, modification time in ns).
  // Sorted, so the files below a folder are one range.
  std::map<std::string, std::pair<std::int64_t, std::int64_t>> files;

  // A successful run of `scripts` (key, hash) with the Container's files as `snapshot[begin, end)`.
  void record_success(const std::string& container, const std::vector<std::pair<std::string, std::string>>& scripts,
                      const std::vector<FileStamp>& files, std::size_t begin, std::size_t end, std::uint64_t digest);
  // `scripts` failed (keys); their earlier records are kept apart from the flag.
  void record_failure(const std::string& container, const std::vector<std::string>& scripts);
};

// By Container id: the data files (absolute) of the Assets in its subtree
// that lie outside its folder, so that a Container's stamps cover every
// Asset below it wherever its data lies.
using OutsideFiles = std::unordered_map<std::string, std::vector<std::string>>;
OutsideFiles outside_asset_files(const store::LocalDB& db, const std::string& root);

// Stamps of `files`, named relative to the project root (absolute when outside it).
std::vector<FileStamp> outside_stamps(const std::string& project_root, const std::vector<std::string>& files);

// A Container's stamps as a run records them: the files below its `folder`
// (relative path `relative`), then those of `outside`.
std::vector<FileStamp> container_stamps(const std::string& project_root, const std::string& folder,
                                        const std::string& relative, const std::vector<std::string>& outside);

// `path` relative to `root` with forward slashes; "" for the root itself; the
// path unchanged when it is not below the root.
std::string relative_to_root(const std::string& root, const std::string& path);

// Why a Container would run under --changed.
struct Reason {
  std::string kind;  // "never run", "script changed", "file added", "file changed", "file removed",
                     // "child out of date", "last run failed", "cannot be read" (unreadable_status.hpp)
  std::string path;  // the first path concerned (relative to the root when below it); may be empty
};

struct ContainerStatus {
  std::string id;
  std::string relative;               // relative to the root
  std::vector<std::string> scripts;   // script ids it would run, in run order
  std::vector<std::string> children;  // ids
  std::optional<Reason> reason;       // set when it is out of date
};

// Every Container of the tree under `root` in finishing order (children
// first), each with the scripts `scripts` selects; no reasons.
std::vector<ContainerStatus> planned_containers(std::shared_ptr<const store::LocalDB> db, const std::string& root,
                                                const runners::ScriptSelection& scripts);

// Every Container of the tree under `root` in finishing order (children
// first), each with the scripts `scripts` selects and why it is out of date.
// A Container is out of date when one of its selected scripts never ran,
// failed last time or changed, or its files changed since its last run, or
// when one of its children is out of date, or when a file that counts against
// it could not be read (a `db` loaded with store::UnreadableFiles::report).
std::vector<ContainerStatus> changed_status(std::shared_ptr<const store::LocalDB> db, const std::string& root,
                                            const RunState& state, const runners::ScriptSelection& scripts);

}  // namespace dorv::analysis

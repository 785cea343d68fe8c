#pragma once
// The record incremental runs keep in the project's .dorv/state.json: for
// each Container (by its path in the project), per script the content hash
// it ran with and the digest of the Container's files when its scripts
// ended, and for each file its stamp and content digest as last recorded (to
// name the first one that differs, and so that a file is read again only
// when its stamp changed). Every recording run writes it; the project is the
// topmost Container above the folder a run is given.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/content_digest.hpp"
#include "analysis/file_snapshot.hpp"
#include "runners/run_options.hpp"
#include "store/local.hpp"

namespace dorv::analysis {

struct ScriptRecord {
  std::string hash;        // content hash of the script as it ran
  std::uint64_t tree = 0;  // digest of the Container's files when its scripts ended
  bool failed = false;
};

// A file as last recorded.
struct StoredFile {
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  std::uint64_t inode = 0;
  std::uint64_t digest = unknown_digest;  // of its content
  bool operator==(const StoredFile&) const = default;
};

// A stamp with the digest of the content it stands for.
struct DigestedStamp {
  FileStamp stamp;
  std::uint64_t digest = unknown_digest;
};

// What the files of a Container add up to: the sum of one hash per (path,
// content digest), so the order of the walk does not matter and a copy of
// the project adds up the same.
std::uint64_t entry_hash(const std::string& path, std::uint64_t digest);

class RunState {
 public:
  // PROJECT/.dorv/state.json.
  static std::filesystem::path file(const std::string& project_root);
  // The state of the project at `project_root`; none yet gives an empty one.
  // A file that does not read as one throws ValueError naming it.
  static RunState load(const std::string& project_root);
  // Written atomically, the folder made when missing.
  void save(const std::string& project_root) const;

  // By Container path relative to the project root ("" for the root), then by script key.
  std::map<std::string, std::map<std::string, ScriptRecord>> containers;
  // By path relative to the project root. Sorted, so the files below a folder are one range.
  std::map<std::string, StoredFile> files;
  // Containers whose files a later record (of a Container above) found
  // changed since their own, with the first such file.
  std::map<std::string, std::string> stale;

  // A successful run of `scripts` (key, hash) with the Container's files as `files`.
  void record_success(const std::string& container, const std::vector<std::pair<std::string, std::string>>& scripts,
                      const std::vector<DigestedStamp>& files);
  // `scripts` failed (keys); their earlier records are kept apart from the flag.
  void record_failure(const std::string& container, const std::vector<std::string>& scripts);
  // A stamp whose content was found unchanged: read from its stamp next time.
  void refresh(const DigestedStamp& file);

 private:
  // The nearest recorded Container above `path` and strictly below `container`.
  std::optional<std::string> owning_container(const std::string& path, const std::string& container) const;
};

// Content digests of files, taken from the recorded state while a file's
// stamp is unchanged and read otherwise, each file at most once per process.
// Safe to use from several threads.
class Digests {
 public:
  Digests(std::string project_root, const RunState* state, DigestLimits limits = digest_limits_from_environment());

  // The digest of the file with stamp `stamp` (its path relative to the project root).
  std::uint64_t of(const FileStamp& stamp);
  // The files whose stamps changed while their content did not.
  std::vector<DigestedStamp> refreshed() const;
  // Files read so far.
  std::size_t reads() const;

 private:
  std::string project_root_;
  const RunState* state_;
  DigestLimits limits_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::pair<FileStamp, std::uint64_t>> read_;
  std::vector<DigestedStamp> refreshed_;
};

// The project a run on `db` records into: the topmost Container above its root.
std::string project_root(const store::LocalDB& db);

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
  std::string path;  // the first path concerned (relative to the project root when below it)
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
// Files are compared by stamp, then by content where a stamp differs:
// `digests` (over the same state) reads them; its `refreshed()` then lists
// the stamps a recording run may store. Without `digests` one of its own.
// `walked`: the files below `root` as read_status_inputs() took them.
std::vector<ContainerStatus> changed_status(std::shared_ptr<const store::LocalDB> db, const std::string& root,
                                            const RunState& state, const runners::ScriptSelection& scripts,
                                            Digests* digests = nullptr, const FolderSnapshot* walked = nullptr);

// What a status compares with, read without the loaded project, so that it
// can be read while the project loads: the state of the project `root` lies
// in, and the files below `root`.
struct StatusInputs {
  std::string project_root;
  std::string relative;  // of `root` in the project
  RunState state;
  FolderSnapshot files;
};
StatusInputs read_status_inputs(const std::string& root);
// changed_status() with what read_status_inputs(root) read; what does not
// match the loaded project (another project root) is read again.
std::vector<ContainerStatus> changed_status(std::shared_ptr<const store::LocalDB> db, const std::string& root,
                                            StatusInputs& inputs, const runners::ScriptSelection& scripts,
                                            Digests* digests = nullptr);

}  // namespace dorv::analysis

#pragma once
// The three forms of paths that project files hold (an Asset's `file`, a
// script's `script`): absolute, relative to the holder's folder, or
// "root:/..." relative to the project root, and the conversions between them.
// Platform rules take the platform, so every platform's rule is testable
// anywhere. An empty parent or root means none was given.
#include <optional>
#include <stdexcept>
#include <string>

#include "core/errors.hpp"
#include "core/paths.hpp"

namespace dorv::format {

enum class PathForm { root, relative, absolute };

// A path that cannot be converted without the parent or root it lacks.
class PathError : public core::ErrorOn<std::runtime_error> {
 public:
  explicit PathError(const std::string& message) : ErrorOn("RuntimeError", message) {}
};

// How "root:" is recognised. Scripts and the desktop have always read it
// differently, and projects written by either rely on their reader:
enum class RootForm {
  // Scripts (the loader): "root:" or "ROOT:" opening the first component;
  // text after the colon within that component is dropped.
  first_component,
  // The desktop: "root:" in any letter case, then the rest, one "/" after
  // the colon taken off.
  prefix,
};

// How a relative path is joined to a folder on Windows (elsewhere both append):
enum class Join {
  // As the platform joins (and Python's os.path.join, which scripts use):
  // "\x" keeps the folder's drive, "D:x" names its own drive.
  platform,
  // The desktop's: a rooted path stands alone, anything else is appended.
  plain,
};

// The part of `path` after its root form, to be taken relative to the
// project root; nothing when `path` is not in root form under `rule`.
std::optional<std::string> root_relative_part(const std::string& path, RootForm rule, core::Os os);

// ---- Pieces -----------------------------------------------------------------

bool is_separator(char c, core::Os os);
bool is_absolute_path(const std::string& path, core::Os os = core::host_os());
std::string join_path(const std::string& parent, const std::string& child, core::Os os = core::host_os(),
                      Join join = Join::plain);
// The path of `file` from `start` (both absolute), with ".." where needed; "."
// for the same path. Windows paths on different drives raise core::ValueError.
std::string relative_path(const std::string& file, const std::string& start, core::Os os = core::host_os());
// The last component (after the last separator).
std::string file_name(const std::string& path, core::Os os = core::host_os());
// Everything before the last component, without trailing separators.
std::string parent_path(const std::string& path, core::Os os = core::host_os());

// ---- The loader's rule (scripts) ------------------------------------------------

// Resolves a stored path: "root:"/"ROOT:" as first component means the
// project root followed by the later components; otherwise relative to
// `folder` (an absolute path stands for itself). Normalised lexically.
std::string resolve_stored_path(const std::string& stored, const std::string& folder, const std::string& project_root,
                                core::Os os);

// `stored`, read from a file in `holder` by the loader's rule, with every
// component that enters `folder` by its name made `new_name`: the path that
// leads to the same place once `folder` is renamed (everything in it moving
// along). Nothing when no component enters it by name: then the path stays
// right as it is, whether it points inside the folder from within or
// elsewhere. The rest of the text (its form, separators, "root:") is kept.
// Lexical, as the loader resolves; a drive-relative "D:x" is left alone.
std::optional<std::string> renamed_stored_path(const std::string& stored, const std::string& holder,
                                               const std::string& project_root, const std::string& folder,
                                               const std::string& new_name, core::Os os);

// ---- The desktop's rules --------------------------------------------------------

PathForm path_type(const std::string& path, core::Os os = core::host_os());

// Raises PathError (a std::runtime_error) "Path calculation requires parent path." /
// "Path calculation requires root path." when the form needs what is missing.
std::string absolute_file_path(const std::string& path, const std::string& parent = "", const std::string& root = "",
                               core::Os os = core::host_os());

std::string convert_path_to_type(const std::string& path, PathForm kind, const std::string& parent = "",
                                 const std::string& root = "", core::Os os = core::host_os());

// Lexical normalisation that keeps the "root:" prefix.
std::string normalize_path(const std::string& path, core::Os os = core::host_os());

}  // namespace dorv::format

/*
 * Turns failures while reading a resource or a Container's script associations into one reported
 * message and an empty optional, so that a caller can carry on. Both loaders work out the path to
 * show before they try to read, which leaves it ready for either handler. A missing scripts file
 * is rethrown instead.
 */
#include "desktop/lib/resource_loading.hpp"

#include <filesystem>
#include <system_error>

#include "controller/resource_ops.hpp"
#include "core/paths.hpp"

namespace dorv::desktop {

QString path_from_root(const QString& path, const QString& root) {
  if (root.isEmpty()) return path;
  const auto file = core::path_from_utf8(path.toStdString()).lexically_normal();
  const auto base = core::path_from_utf8(root.toStdString()).lexically_normal();
  // Compared as text, without touching the disk: with root `/p`, `/p/a/b` becomes `a/b`, while
  // `/q/x` becomes `../q/x` and so is returned as it came.
  const auto relative = file.lexically_relative(base);
  if (relative.empty() || *relative.begin() == "..") return path;
  return QString::fromStdString(core::utf8_from_path(relative));
}

bool is_not_found(const std::exception& error) {
  if (const auto* system = dynamic_cast<const std::system_error*>(&error))
    return system->code() == std::errc::no_such_file_or_directory;
  return false;
}

std::optional<core::Json> load_resource(const QString& id, const QString& root, const Reporter& report) {
  const QString path = path_from_root(id, root);
  try {
    return controller::load_resource(id.toStdString());
  } catch (const core::Json::exception& error) {
    report(Message::error(QStringLiteral("Could not parse %1.").arg(path), error));
  } catch (const std::exception& error) {
    report(Message::error(QStringLiteral("An error occurred when loading %1.").arg(path), error));
  }
  return std::nullopt;
}

std::optional<core::Json> load_scripts(const QString& id, const QString& root, const Reporter& report) {
  const QString path = path_from_root(id, root);
  try {
    return controller::load_scripts(id.toStdString());
  } catch (const core::Json::exception& error) {
    report(Message::error(QStringLiteral("Could not parse %1.").arg(path), error));
  } catch (const std::exception& error) {
    // Nothing has been reported at this point, so the caller must catch this and decide what a
    // missing file means.
    if (is_not_found(error)) throw;
    report(Message::error(QStringLiteral("An error occurred when saving %1.").arg(path), error));
  }
  return std::nullopt;
}

}  // namespace dorv::desktop

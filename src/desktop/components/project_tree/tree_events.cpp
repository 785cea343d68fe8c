/*
 * Builds node events whose details travel as a JSON object, with the fuller error form adding the
 * exception's name and message to the plain one.
 */
#include "desktop/components/project_tree/tree_events.hpp"

#include "core/errors.hpp"

namespace dorv::desktop {

NodeEvent NodeEvent::error(const QString& id, const QString& text, const std::exception& cause) {
  NodeEvent event = error(id, text);
  event.data["raw"] = core::error_name(cause) + ": " + cause.what();
  return event;
}

NodeEvent NodeEvent::error(const QString& id, const QString& text) {
  NodeEvent event{id, QStringLiteral("error"), core::Json::object(), nullptr};
  event.data["error"] = text.toStdString();
  return event;
}

NodeEvent NodeEvent::tree_changed(const QString& id, const std::string& action, core::Json data) {
  core::Json out = core::Json::object();
  out["event"] = action;
  // Copied after the action, so a key named "event" in the data would replace it.
  for (auto& [key, value] : data.items()) out[key] = value;
  return {id, QStringLiteral("tree_changed"), std::move(out), nullptr};
}

}  // namespace dorv::desktop

#pragma once
// What the project tree and its nodes tell each other. Event data that is
// plain values travels as JSON; the mouse event of a click travels beside it,
// since a QMouseEvent is no JSON value.
#include <QMouseEvent>
#include <QString>
#include <exception>
#include <memory>

#include "core/json.hpp"

namespace dorv::desktop {

// From a node (or the tree, for clicks on a node) about one Container.
//   click, dbl_click    mouse: the click
//   asset_clicked       data: asset; mouse: the click on the Asset label
//   set_visibility      data: visible
//   tree_changed        data: event (the action) and the action's keys
//   error               data: error (text), optionally raw (the cause)
//   note_changed        data: note
struct NodeEvent {
  QString id;
  QString name;
  core::Json data = core::Json::object();
  // A copy of the mouse event, for clicks; null otherwise.
  std::shared_ptr<QMouseEvent> mouse;

  // An `error` event whose raw text names the cause's kind and message.
  static NodeEvent error(const QString& id, const QString& text, const std::exception& cause);
  static NodeEvent error(const QString& id, const QString& text);
  // A `tree_changed` event; `data` holds the action's own keys.
  static NodeEvent tree_changed(const QString& id, const std::string& action, core::Json data = core::Json::object());
};

// From the tree to every node. The one event is `preview_set`, whose `kind`
// is a ContainerFields member name or null for no preview.
struct TreeEvent {
  QString name;
  core::Json data = core::Json::object();
};

}  // namespace dorv::desktop

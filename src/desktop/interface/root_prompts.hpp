#pragma once
// The questions the main window asks when it needs a project root. Each is a
// function so that a test (or a headless run) can answer them; an unset one
// asks with the platform's dialogs.
#include <QString>
#include <functional>
#include <optional>

#include "controller/resource_ops/choices.hpp"
#include "core/json.hpp"

class QWidget;

namespace dorv::desktop {

// What the Container properties dialog gives when it is submitted.
struct ContainerDialogResult {
  core::Json properties = core::Json::object();
  controller::RenameChoice rename_folder = false;
};

struct RootPrompts {
  // A folder, or empty when cancelled. Opens at `start`.
  std::function<QString(QWidget* parent, const QString& start)> choose_folder;
  // Whether to make a plain folder a Container (Yes).
  std::function<bool(QWidget* parent, const QString& folder)> offer_container;
  // Opens the Container properties dialog, modal; nothing when cancelled.
  // Unset: the folder becomes a Container with the creator properties only.
  std::function<std::optional<ContainerDialogResult>(QWidget* parent, const QString& folder)> container_dialog;
};

// The platform's folder chooser: caption "Select Project Root", folders only,
// symbolic links not resolved.
QString choose_root_folder(QWidget* parent, const QString& start);

// The Container properties dialog, modal, as the program answers
// `container_dialog`.
std::optional<ContainerDialogResult> open_container_dialog(QWidget* parent, const QString& folder);

// The question box "Initialize Dorv Container", Yes the default.
bool ask_make_container(QWidget* parent, const QString& folder);

}  // namespace dorv::desktop

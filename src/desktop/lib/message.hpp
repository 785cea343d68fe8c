#pragma once
// What the desktop tells the user, on its way to the messages window.
#include <QString>
#include <exception>
#include <optional>

namespace dorv::desktop {

enum class MessageType { error = 0, warning = 1, info = 2, success = 3 };

// "error", "warning", "info", "success".
QString message_type_name(MessageType type);

// What went wrong, in words for the messages window: a JSON file that does
// not read says which file, why and where (core::json_problem's wording), not
// the JSON reader's own text; any other error its text.
QString error_text(const std::exception& error);

struct Message {
  QString message;
  MessageType type = MessageType::error;
  // What caused it, printed in debug mode and never shown in the window.
  std::optional<QString> raw;
  // A log file the message is about (a failed script's output): the
  // messages window offers to open it.
  std::optional<QString> log;

  static Message error(const QString& text, const std::exception& cause);
  static Message error(const QString& text) { return {text, MessageType::error, std::nullopt, std::nullopt}; }
  static Message warning(const QString& text) { return {text, MessageType::warning, std::nullopt, std::nullopt}; }
  static Message info(const QString& text) { return {text, MessageType::info, std::nullopt, std::nullopt}; }
  static Message success(const QString& text) { return {text, MessageType::success, std::nullopt, std::nullopt}; }
};

}  // namespace dorv::desktop

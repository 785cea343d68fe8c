/*
 * Puts errors and message kinds into text for the user: error_text words an exception by its
 * dynamic type, while Message::error leaves the shown text to its caller and keeps the exception's
 * own text apart in raw.
 */
#include "desktop/lib/message.hpp"

#include "controller/values/json_error.hpp"
#include "core/errors.hpp"
#include "core/json_error.hpp"

namespace dorv::desktop {

QString message_type_name(MessageType type) {
  switch (type) {
    case MessageType::error: return QStringLiteral("error");
    case MessageType::warning: return QStringLiteral("warning");
    case MessageType::info: return QStringLiteral("info");
    case MessageType::success: return QStringLiteral("success");
  }
  // Reached only by a value outside the enum, such as one cast from an int.
  return QStringLiteral("error");
}

QString error_text(const std::exception& error) {
  if (const auto* file = dynamic_cast<const controller::JsonFileError*>(&error)) {
    return QString::fromStdString(file->file() + ": " +
                                  core::json_problem_at(file->problem(), file->line(), file->column()));
  }
  if (const auto* json = dynamic_cast<const core::JsonParseError*>(&error)) {
    return QString::fromStdString(json->source() + ": " +
                                  core::json_problem_at(json->problem(), json->line(), json->column()));
  }
  return QString::fromUtf8(error.what());
}

Message Message::error(const QString& text, const std::exception& cause) {
  // Built from what() and not error_text, so raw keeps the exception's unreworded text behind its
  // error name.
  const QString detail =
      QString::fromStdString(core::error_name(cause)) + QStringLiteral(": ") + QString::fromUtf8(cause.what());
  return {text, MessageType::error, detail, std::nullopt};
}

}  // namespace dorv::desktop

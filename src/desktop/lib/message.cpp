/*
 * Gives message types their text and builds an error message from a caught exception, keeping the
 * technical cause apart from the user's text.
 */
#include "desktop/lib/message.hpp"

#include "core/errors.hpp"

namespace dorv::desktop {

QString message_type_name(MessageType type) {
  switch (type) {
    case MessageType::error: return QStringLiteral("error");
    case MessageType::warning: return QStringLiteral("warning");
    case MessageType::info: return QStringLiteral("info");
    case MessageType::success: return QStringLiteral("success");
  }
  // Reached only by a value outside the enumeration, which then counts as an error.
  return QStringLiteral("error");
}

Message Message::error(const QString& text, const std::exception& cause) {
  const QString detail =
      QString::fromStdString(core::error_name(cause)) + QStringLiteral(": ") + QString::fromUtf8(cause.what());
  return {text, MessageType::error, detail};
}

}  // namespace dorv::desktop

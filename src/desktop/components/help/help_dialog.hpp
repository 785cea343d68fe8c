#pragma once
// Points the user to the documentation and the community chat.
#include <QDialog>

namespace dorv::desktop {

// Where the two links lead.
inline constexpr const char* kDocumentationUrl = "https://docs.dorv.org/";
inline constexpr const char* kCommunityUrl = "https://dorv.org/community/slack-invite";

class HelpDialog : public QDialog {
  Q_OBJECT

 public:
  HelpDialog(QWidget* parent, const QString& resources);
};

}  // namespace dorv::desktop

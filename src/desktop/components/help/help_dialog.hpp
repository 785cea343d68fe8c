#pragma once
// The user guide, built in and searchable, above the links to the online
// documentation and the community chat.
#include <QDialog>

namespace dorv::desktop {

class UserGuide;

// Where the two links lead.
inline constexpr const char* kDocumentationUrl = "https://docs.dorv.org/";
inline constexpr const char* kCommunityUrl = "https://dorv.org/community/slack-invite";

class HelpDialog : public QDialog {
  Q_OBJECT

 public:
  HelpDialog(QWidget* parent, const QString& resources);

  UserGuide* guide() const { return guide_; }

 private:
  UserGuide* guide_ = nullptr;
};

}  // namespace dorv::desktop

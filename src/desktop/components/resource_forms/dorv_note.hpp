#pragma once
// One note: its title and created time shown above its content. Only the
// content is edited; the title is the note file's name.
#include <QString>
#include <chrono>

#include "desktop/forms/form_widget.hpp"

class QLabel;
class QTextEdit;

namespace dorv::desktop {

class DorvNote : public FormWidget {
  Q_OBJECT

 public:
  using TimePoint = std::chrono::system_clock::time_point;

  explicit DorvNote(QWidget* parent = nullptr);

  // {"title": trimmed, "created": local "YYYY-MM-DD HH:MM:SS" (".ffffff" when
  // the microseconds are not zero, as the parser writes it), "content"}.
  core::Json value() const override;
  // Optional title (empty when missing), created (now when missing or null)
  // and content (left as it is when missing). Throws core::ValueError for a
  // created text that is no date and time.
  void setValue(const core::Json& value) override;

  QString title() const { return title_; }
  TimePoint created() const { return created_; }
  void setTitle(const QString& title);
  void setCreated(TimePoint created);

  // Local date-time text and back; parse throws core::ValueError naming the text.
  static QString createdText(TimePoint created);
  static TimePoint parseCreated(const QString& text);

  QLabel* titleLabel() const { return title_label_; }
  QLabel* createdLabel() const { return created_label_; }
  QTextEdit* contentBox() const { return content_; }

 private:
  QString title_;
  TimePoint created_;
  QLabel* title_label_ = nullptr;
  QLabel* created_label_ = nullptr;
  QTextEdit* content_ = nullptr;
};

}  // namespace dorv::desktop

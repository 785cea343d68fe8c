#pragma once
// The user guide, readable without a network: the README's "Using the
// desktop" sections, built into the program (src/desktop/user_guide.cmake),
// shown as Markdown with a find field that marks every match and jumps
// between them.
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;

namespace dorv::desktop {

// The guide's Markdown text, as built into the program.
QString user_guide_text();

class UserGuide : public QWidget {
  Q_OBJECT

 public:
  explicit UserGuide(QWidget* parent = nullptr);

  QTextBrowser* browser() const { return browser_; }
  QLineEdit* findField() const { return find_; }
  // "2 of 7", "Not found" or empty.
  QLabel* matchLabel() const { return matches_label_; }
  // How many places match the find field.
  int matchCount() const { return static_cast<int>(matches_.size()); }
  // The index of the match the view is at; -1 when none.
  int currentMatch() const { return current_; }

 public slots:
  // Marks every place the text is found (case ignored) and goes to the first.
  void find(const QString& text);
  void findNext();
  void findPrevious();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void go_to(int index);
  void fit_pictures();

  QTextBrowser* browser_ = nullptr;
  QLineEdit* find_ = nullptr;
  QLabel* matches_label_ = nullptr;
  std::vector<std::pair<int, int>> matches_;  // start and end positions
  int current_ = -1;
};

}  // namespace dorv::desktop

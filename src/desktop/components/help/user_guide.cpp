/*
 * Shows the built-in Markdown guide and searches it. A change in the find field rebuilds the list
 * of matches, and stepping then moves an index through that list without searching again. Matches
 * are kept as character positions, so they hold only while the document's text stays the same.
 */
#include "desktop/components/help/user_guide.hpp"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QVBoxLayout>

// The resource is compiled into the static library: it is registered by name.
static void register_user_guide() { Q_INIT_RESOURCE(user_guide); }

namespace dorv::desktop {

namespace {

const QString guide_resource = QStringLiteral(":/help/user_guide.md");
// Pictures wider than this are shown scaled down to it.
constexpr int picture_width = 640;

}  // namespace

QString user_guide_text() {
  // Registration has to come before the file is opened, or the path may not be found. A failed
  // open gives an empty text.
  register_user_guide();
  QFile file(guide_resource);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

UserGuide::UserGuide(QWidget* parent) : QWidget(parent) {
  register_user_guide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  find_ = new QLineEdit;
  find_->setObjectName(QStringLiteral("guide_find"));
  find_->setPlaceholderText(QStringLiteral("Find in the guide (Enter: next, Shift+Enter: previous)"));
  find_->setClearButtonEnabled(true);
  auto* previous = new QPushButton(QStringLiteral("Previous"));
  auto* next = new QPushButton(QStringLiteral("Next"));
  // In a dialog, push buttons are auto-default, so Enter could press one of them.
  for (QPushButton* button : {previous, next}) button->setAutoDefault(false);
  matches_label_ = new QLabel;
  matches_label_->setMinimumWidth(80);
  bar->addWidget(find_, 1);
  bar->addWidget(previous);
  bar->addWidget(next);
  bar->addWidget(matches_label_);
  layout->addLayout(bar);

  browser_ = new QTextBrowser;
  browser_->setObjectName(QStringLiteral("guide"));
  // Links within the guide only; nothing is fetched from a network.
  browser_->setOpenExternalLinks(false);
  browser_->setOpenLinks(false);
  // The prefix turns the resource path into a URL, "qrc:/help/user_guide.md". The guide must be
  // registered by now, and loaded before the pictures are fitted, since that walks the finished
  // document.
  browser_->setSource(QUrl(QStringLiteral("qrc") + guide_resource), QTextDocument::MarkdownResource);
  fit_pictures();
  layout->addWidget(browser_, 1);

  connect(find_, &QLineEdit::textChanged, this, &UserGuide::find);
  connect(next, &QPushButton::clicked, this, &UserGuide::findNext);
  connect(previous, &QPushButton::clicked, this, &UserGuide::findPrevious);
  // The filter sees Enter before the field does.
  find_->installEventFilter(this);
}

// Finds the image fragments block by block and sets a smaller display size in their format. The
// picture data and the text positions stay as they are.
void UserGuide::fit_pictures() {
  QTextDocument* document = browser_->document();
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat image = fragment.charFormat().toImageFormat();
      const QVariant picture = document->resource(QTextDocument::ImageResource, QUrl(image.name()));
      const QSize size = picture.value<QImage>().size();
      // A picture that did not load has an empty size and is skipped, which also keeps the
      // division below from a zero width. One exactly 640 wide is left alone.
      if (size.isEmpty() || size.width() <= picture_width) continue;
      image.setWidth(picture_width);
      // Keeps the proportions: 1280 by 800 becomes 640 by 400.
      image.setHeight(static_cast<double>(size.height()) * picture_width / size.width());
      QTextCursor cursor(document);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(image);
    }
  }
}

bool UserGuide::eventFilter(QObject* watched, QEvent* event) {
  if (watched == find_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (key->modifiers() & Qt::ShiftModifier) {
        findPrevious();
      } else {
        findNext();
      }
      return true;  // Enter in the field never closes the window
    }
  }
  return QWidget::eventFilter(watched, event);
}

void UserGuide::find(const QString& text) {
  matches_.clear();
  current_ = -1;
  QList<QTextEdit::ExtraSelection> marks;
  QTextDocument* document = browser_->document();
  if (!text.isEmpty()) {
    QTextCharFormat mark;
    mark.setBackground(QColor(255, 230, 120));
    // Each search starts at the end of the last match, so matches never overlap: "aa" in "aaaa"
    // gives 0 to 2 and 2 to 4. A match cannot span two paragraphs.
    for (QTextCursor at = document->find(text); !at.isNull(); at = document->find(text, at)) {
      matches_.emplace_back(at.selectionStart(), at.selectionEnd());
      marks.append({at, mark});
    }
  }
  // Set even when the list is empty, as this is what removes the marks of the previous search.
  browser_->setExtraSelections(marks);
  if (matches_.empty()) {
    matches_label_->setText(text.isEmpty() ? QString() : QStringLiteral("Not found"));
    return;
  }
  go_to(0);
}

void UserGuide::findNext() {
  if (matches_.empty()) return;
  // Wraps at the end: with 7 matches, index 6 goes to 0.
  go_to((current_ + 1) % matchCount());
}

void UserGuide::findPrevious() {
  if (matches_.empty()) return;
  // The count is added first because -1 % 7 is -1 in C++. From index 0 of 7 this gives 6.
  go_to((current_ - 1 + matchCount()) % matchCount());
}

// The index must lie within the matches, which is why the callers return or stop early when there
// are none. The label counts from one, so index 1 of 7 reads "2 of 7".
void UserGuide::go_to(int index) {
  current_ = index;
  QTextCursor cursor(browser_->document());
  cursor.setPosition(matches_[static_cast<std::size_t>(index)].first);
  cursor.setPosition(matches_[static_cast<std::size_t>(index)].second, QTextCursor::KeepAnchor);
  browser_->setTextCursor(cursor);
  browser_->ensureCursorVisible();
  matches_label_->setText(QStringLiteral("%1 of %2").arg(index + 1).arg(matchCount()));
}

}  // namespace dorv::desktop

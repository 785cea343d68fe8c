// The user guide in the Help window: the README's "Using the desktop" part
// as built into the program (never drifting from it), its pictures, and the
// find field that marks every match and steps through them.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include "desktop/components/help/help_dialog.hpp"
#include "desktop/components/help/user_guide.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// The README's part from "### Using the desktop" to the next "## " heading.
QString readme_part() {
  // The bytes are decoded as UTF-8. A file that can't be opened gives an empty string, which the
  // startsWith check in the first test reports.
  QFile file(QStringLiteral(DORV_SOURCE_DIR "/README.md"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString text = QString::fromUtf8(file.readAll());
  // The newline in front ties the heading to the start of a line, and the one behind keeps a
  // longer heading from matching.
  const qsizetype begin = text.indexOf(QStringLiteral("\n### Using the desktop\n"));
  if (begin < 0) return {};
  // The blank after "##" matters: "\n### Keyboard shortcuts" has a third "#" there and does not
  // match, so deeper headings stay inside the part.
  const qsizetype end = text.indexOf(QStringLiteral("\n## "), begin + 1);
  // Starts after the newline and keeps the one before the next heading. With begin 10 and end 50
  // it takes 40 characters, 11 to 50. A length of -1 takes the rest of the text.
  return text.mid(begin + 1, end < 0 ? -1 : end - begin);
}

}  // namespace

class UserGuideTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void theGuideIsTheReadmePart() {
    const QString part = readme_part();
    QVERIFY(part.startsWith("### Using the desktop\n"));
    QVERIFY(part.contains("### Keyboard shortcuts"));
    // The comparison is exact, so any edit of the README must reach the built-in text too. The two
    // checks before it rule out a match of two empty strings.
    QCOMPARE(user_guide_text(), part);
  }

  void helpShowsTheGuideWithItsPictures() {
    HelpDialog dialog(nullptr, QStringLiteral(DORV_SOURCE_DIR "/src/desktop/resources/base"));
    UserGuide* guide = dialog.guide();
    QVERIFY(guide);
    QTextDocument* document = guide->browser()->document();
    const QString shown = document->toPlainText();
    QVERIFY(shown.contains("Using the desktop"));
    QVERIFY(shown.contains("Keyboard shortcuts"));
    QVERIFY(!shown.contains("**"));  // rendered as Markdown, not shown as typed
    // Every picture is there, none wider than the window shows.
    int pictures = 0;
    // A text document keeps pictures as fragments inside its blocks, hence a loop over the blocks
    // with one over the fragments of each.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (!it.fragment().charFormat().isImageFormat()) continue;
        const QTextImageFormat image = it.fragment().charFormat().toImageFormat();
        // Asks the document for the picture by the name in the text. A name that finds nothing
        // gives a null image, which fails with that name as the message.
        const QImage picture = document->resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
        QVERIFY2(!picture.isNull(), qPrintable(image.name()));
        QVERIFY(image.width() <= 640);
        ++pictures;
      }
    }
    // Each "![" in the README starts one picture, so a picture dropped while rendering shows up as
    // a lower count.
    QCOMPARE(pictures, int(readme_part().count("![")));
  }

  void findMarksEveryMatchAndSteps() {
    UserGuide guide;
    const QString shown = guide.browser()->document()->toPlainText();
    const int expected = int(shown.count("analysis", Qt::CaseInsensitive));
    // With at least three matches the steps below are distinct: for 3 the current match goes 0, 1,
    // 0, 2.
    QVERIFY(expected > 2);
    // The capital letter checks that the search ignores case, as the expected count does.
    guide.findField()->setText("Analysis");
    QCOMPARE(guide.matchCount(), expected);
    QCOMPARE(guide.browser()->extraSelections().size(), expected);
    QCOMPARE(guide.currentMatch(), 0);
    QCOMPARE(guide.matchLabel()->text(), QString("1 of %1").arg(expected));
    QCOMPARE(guide.browser()->textCursor().selectedText().toLower(), QString("analysis"));

    QTest::keyClick(guide.findField(), Qt::Key_Return);
    QCOMPARE(guide.currentMatch(), 1);
    QTest::keyClick(guide.findField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(guide.findField(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(guide.currentMatch(), expected - 1);  // wraps around
    // arg() replaces both %1 with the same number, giving for example "5 of 5".
    QCOMPARE(guide.matchLabel()->text(), QString("%1 of %1").arg(expected));

    guide.findField()->setText("no such words here");
    QCOMPARE(guide.matchCount(), 0);
    QVERIFY(guide.browser()->extraSelections().isEmpty());
    QCOMPARE(guide.matchLabel()->text(), QString("Not found"));
    // An empty field is not a failed search: the label goes blank instead of saying "Not found".
    guide.findField()->clear();
    QCOMPARE(guide.matchLabel()->text(), QString());
  }
};

QTEST_MAIN(UserGuideTest)
#include "user_guide_test.moc"

// Project text shown letter for letter in labels and tooltips.
#include <QLabel>
#include <QTest>
#include <QTextDocument>

#include "desktop/lib/plain_text.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

// Text reaches the screen by two routes: a label can be forced to plain format and keeps its
// string, while a tooltip has no such setting, so its text is escaped exactly when Qt would take
// it for HTML.
class PlainTextTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void labelsArePlain() {
    const QString html = R"(<img src="/local/file.png"> <h1 style="color:red">x</h1>)";
    QWidget parent;
    QLabel* label = plain_label(html, &parent);
    QCOMPARE(label->parent(), &parent);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), html);
  }

  // A tooltip Qt would read as HTML is escaped; one it reads as text stays as it is.
  void tooltipsReadBackAsTyped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("escaped");
    QTest::newRow("plain") << "Ran 2 scripts: a.py, b.py" << false;
    QTest::newRow("a comparison") << "a < 3" << false;
    // Between the brackets stands b, a tag name in HTML, while "a < 3" above has no closing
    // bracket.
    QTest::newRow("a comparison Qt reads as a tag") << "a < b and c > d" << true;
    QTest::newRow("tags") << R"(<img src="/local/file.png"> <h1 style="color:red">x</h1>)" << true;
    QTest::newRow("an entity") << "x &lt; y" << true;
    // HTML folds a bare newline into a space, so the escaped tip must carry the break in another
    // form.
    QTest::newRow("lines kept") << "<b>first</b>\nsecond" << true;
  }
  void tooltipsReadBackAsTyped() {
    QFETCH(QString, text);
    QFETCH(bool, escaped);
    const QString tip = plain_tooltip(text);
    if (!escaped) {
      QCOMPARE(tip, text);
      return;
    }
    // The tip must still look rich to Qt, or the escapes themselves would show.
    QVERIFY(Qt::mightBeRichText(tip));
    QTextDocument shown;
    shown.setHtml(tip);
    QCOMPARE(shown.toPlainText(), text);
  }
};

QTEST_MAIN(PlainTextTest)
#include "plain_text_test.moc"

// The help, action help and about windows: texts, pictures, the version, and
// closing them with their Close button or Escape.
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "desktop/components/help/about_dialog.hpp"
#include "desktop/components/help/action_help_dialog.hpp"
#include "desktop/components/help/help_dialog.hpp"
#include "desktop/lib/app_resources.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// The adjacent literals are joined at compile time, so DORV_SOURCE_DIR must expand to a string
// literal. Passing this folder explicitly keeps the picture checks independent of what
// application_resources() returns.
const QString kSourceResources = QStringLiteral(DORV_SOURCE_DIR "/src/desktop/resources/base");

QStringList label_texts(const QWidget& widget) {
  QStringList out;
  for (const QLabel* label : widget.findChildren<QLabel*>()) out << label->text();
  return out;
}

// Counts the labels that hold a picture: a label with only text has a null pixmap and adds 0.
// findChildren searches the whole subtree, so nested labels count too.
int pictures(const QWidget& widget) {
  int count = 0;
  for (const QLabel* label : widget.findChildren<QLabel*>()) count += label->pixmap().isNull() ? 0 : 1;
  return count;
}

}  // namespace

class HelpDialogsTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Each kind gets two rows, one per way of closing, so the test runs 3 x 2 = 6 times under names
  // such as "help button" and "about escape".
  void closeWithTheButtonOrEscape_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("escape");
    for (const char* kind : {"help", "actions", "about"}) {
      QTest::newRow(qPrintable(QString(kind) + " button")) << QString(kind) << false;
      QTest::newRow(qPrintable(QString(kind) + " escape")) << QString(kind) << true;
    }
  }
  void closeWithTheButtonOrEscape() {
    QFETCH(QString, kind);
    QFETCH(bool, escape);
    QWidget owner;
    // The names here must match those in the data rows. A kind that fits none of the three
    // comparisons would leave the pointer null for the show() call below.
    QDialog* dialog = nullptr;
    if (kind == "help") dialog = new HelpDialog(&owner, kSourceResources);
    if (kind == "actions") dialog = new ActionHelpDialog(&owner);
    if (kind == "about") dialog = new AboutDialog(&owner, kSourceResources);
    dialog->show();
    // The last check, that the dialog is hidden, means something only if it was on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    QVERIFY(close);
    // On some platforms a standard button carries a mnemonic such as "&Close", and text() returns
    // the ampersand as well. This pins the plain caption.
    QCOMPARE(close->text(), QString("Close"));
    // Escape is sent to the dialog itself, where QDialog handles it as a rejection, while the
    // click goes through the button box. Both ways have to end with a hidden window.
    if (escape) {
      QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
      QTest::mouseClick(close, Qt::LeftButton);
    }
    // QTest delivers the key or the click before it returns, so the dialog must be hidden by now,
    // without a wait.
    QVERIFY(!dialog->isVisible());
  }

  void helpShowsBothPicturesAndLinks() {
    HelpDialog dialog(nullptr, kSourceResources);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dorv Desktop | Help"));
    // geometry() leaves out the window frame, and the dialog has not been shown, so this is the
    // size it gives itself when built.
    QCOMPARE(dialog.geometry().size(), QSize(820, 720));
    QCOMPARE(pictures(dialog), 2);
    // Joining all labels lets one search find a link whichever label holds it. The ">" in front
    // and the closing tag behind prove that the words are the text of a link.
    const QString texts = label_texts(dialog).join('\n');
    QVERIFY(texts.contains(QStringLiteral(">Read the Docs</a>")));
    QVERIFY(texts.contains(QStringLiteral(">Join our community on Slack</a>")));
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      if (!label->pixmap().isNull()) QCOMPARE(label->pixmap().width(), 48);
    }
  }

  void aMissingPictureLeavesItsLink() {
    testing::TempFolder folder;
    // Only one of the two pictures is copied into the folder, so exactly one label may hold a
    // pixmap, while the Slack link must still be there as text.
    QVERIFY(QFile::copy(kSourceResources + "/rtd_logo-small.png", folder.file("rtd_logo-small.png")));
    HelpDialog dialog(nullptr, folder.path());
    QCOMPARE(pictures(dialog), 1);
    QVERIFY(label_texts(dialog).join('\n').contains(QStringLiteral("Join our community on Slack")));
  }

  void actionHelpJoinsStepsAndRendersMarkup() {
    ActionHelpDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dorv Desktop | Action Help"));
    const QStringList texts = label_texts(dialog);
    QVERIFY(texts.contains(QStringLiteral("Open Assets preview + Click on Asset")));
    QVERIFY(texts.contains(QStringLiteral("Alt + Click")));
    QVERIFY(texts.contains(QStringLiteral("Select a single Contianer")));
    // QLabel::text() returns the string as it was set, so the tags and the escaped &gt; are
    // compared as source, not as they look on screen.
    QVERIFY(texts.contains(QStringLiteral("Click the <strong>&gt;</strong> button in the Project view.")));
    const int first = texts.indexOf(QStringLiteral("Selecting Resources"));
    const int second = texts.indexOf(QStringLiteral("Search and Select"));
    const int third = texts.indexOf(QStringLiteral("Opening Resources"));
    // indexOf gives -1 for an absent text. With first at 0 or more, the strict chain proves that
    // all three headings exist and stand in this order among the child labels.
    QVERIFY(first >= 0 && first < second && second < third);
    auto* scroll = dialog.findChild<QScrollArea*>();
    QVERIFY(scroll);
    QCOMPARE(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(scroll->widgetResizable());
  }

  void aboutShowsLogoAndVersion() {
    AboutDialog dialog(nullptr, kSourceResources);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dorv Desktop | About"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("logo"))->pixmap().width(), 100);
    // No version is passed in, so the label must fall back to build_version(). The next check
    // keeps the comparison from passing with two empty strings.
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("version"))->text(), build_version());
    QVERIFY(!build_version().isEmpty());
  }

  void aboutWithoutResourcesHasNoLogo() {
    AboutDialog dialog(nullptr, std::nullopt, QStringLiteral("1.2.3"));
    QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("logo")));
    // The whole list is compared, so a label left behind for the logo would fail here even without
    // its object name.
    QCOMPARE(label_texts(dialog), (QStringList{"About", "Version", "1.2.3"}));
  }

  void aboutWithAMissingLogoSaysWhatItWouldShow() {
    testing::TempFolder empty;
    // Unlike std::nullopt above, a folder is given but holds no logo. The label then exists, with
    // a null pixmap and words in place of the picture.
    AboutDialog dialog(nullptr, empty.path());
    auto* logo = dialog.findChild<QLabel*>(QStringLiteral("logo"));
    QVERIFY(logo->pixmap().isNull());
    QCOMPARE(logo->text(), QStringLiteral("Dorv logo"));
  }

  void versionFallsBackToTheFixedText() {
    QCOMPARE(about_version_text(QStringLiteral("0.6.2")), QStringLiteral("0.6.2"));
    QCOMPARE(about_version_text(std::nullopt), QStringLiteral("0.0.5"));
    // An empty version counts as no version, just like std::nullopt, so the window never shows a
    // blank.
    QCOMPARE(about_version_text(QString()), QStringLiteral("0.0.5"));
  }

  void theBuildFindsTheSourcePictures() {
    QVERIFY(QFileInfo::exists(QDir(application_resources()).filePath(QStringLiteral("dorv_logo.png"))));
  }
};

QTEST_MAIN(HelpDialogsTest)
#include "help_dialogs_test.moc"

// The messages window: bullets by kind, removal of one row, Clear, and
// closing that forgets.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "desktop/components/messages/message_dialog.hpp"
#include "desktop/components/messages/message_list.hpp"
#include "desktop/forms/dynamic_form_layout.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// In the grid, column 0 holds the bullet, 1 the text and 2 the remove button. The result is null
// for an empty cell and for a widget that is no label.
QLabel* cell(const MessageList& list, int row, int column) {
  QLayoutItem* item = list.rows()->itemAtPosition(row, column);
  return item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
}

// Reads rows 0 to count() - 1 without a null check, so it relies on later rows moving up when one
// is removed.
QStringList texts(const MessageList& list) {
  QStringList out;
  for (int row = 0; row < list.count(); ++row) out << cell(list, row, 1)->text();
  return out;
}

}  // namespace

class MessagesTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void bulletKinds() {
    MessageList list;
    // A bare string takes the default type of the list, which is error unless the constructor is
    // given another, as info_list below shows.
    list.addMessage(QString("plain"));
    list.addMessage(QString("told"), MessageType::warning);
    // A Message brings its own type, which wins over the default of the list.
    list.addMessage(Message{"done", MessageType::success, std::nullopt, std::nullopt});
    QCOMPARE(cell(list, 0, 0)->property("message_type").toString(), QString("error"));
    QCOMPARE(cell(list, 0, 0)->text(), QString("&#8226;"));
    QCOMPARE(cell(list, 1, 0)->property("message_type").toString(), QString("warning"));
    QCOMPARE(cell(list, 2, 0)->property("message_type").toString(), QString("success"));

    MessageList info_list(MessageType::info);
    info_list.addMessage(QString("plain"));
    QCOMPARE(cell(info_list, 0, 0)->property("message_type").toString(), QString("info"));
  }

  // A message quotes project text, which is shown as it is, never as HTML.
  void projectTextInAMessageIsPlain() {
    MessageList list;
    const QString text = R"(Could not parse <img src="/local/file.png"><h1>x</h1>/_container.json.)";
    list.addMessage(text);
    // text() returns the same string for plain and rich text, so only the format proves that the
    // tags are not rendered.
    QCOMPARE(cell(list, 0, 1)->textFormat(), Qt::PlainText);
    QCOMPARE(cell(list, 0, 1)->text(), text);
  }

  void removeOneKeepsTheOthersInOrder() {
    MessageList list;
    list.show();
    for (const char* text : {"first", "second", "third"}) list.addMessage(QString(text));
    // Row 1, column 2 is the X of "second". Removing the middle row shows that both neighbours
    // survive in order.
    auto* remove = qobject_cast<QPushButton*>(list.rows()->itemAtPosition(1, 2)->widget());
    QCOMPARE(remove->text(), QString("X"));
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(texts(list), QStringList({"first", "third"}));

    QTest::mouseClick(list.clearButton(), Qt::LeftButton);
    QCOMPARE(list.count(), 0);
    // Clear on a list that is already empty must change nothing.
    QTest::mouseClick(list.clearButton(), Qt::LeftButton);
    QCOMPARE(list.count(), 0);
  }

  void closingForgets() {
    MessageDialog dialog;
    dialog.show();
    for (int i = 0; i < 5; ++i) dialog.addMessage(Message::info(QString::number(i)));
    // The dialog lives on the stack and is used again after closing. Only the new message may be
    // listed, so closing has to drop the five old ones.
    dialog.close();
    dialog.addMessage(Message::error("new"));
    QCOMPARE(texts(*dialog.list()), QStringList({"new"}));
  }
};

QTEST_MAIN(MessagesTest)
#include "messages_test.moc"

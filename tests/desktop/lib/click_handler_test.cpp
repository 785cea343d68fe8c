// Single clicks told from double clicks: what runs, how often, in which
// order, and with which button and modifiers.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "desktop/lib/click_handler.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// Plays scripted press, release and double-click events at a widget that carries a click handler,
// then compares the log left by the callbacks with the expected order. The scripts are small
// action lists, joined with + and sent one after another. A single click is decided only after the
// double-click interval, so the tests on single clicks let the event loop run before they read the
// result. That interval is set to this constant for the whole application before the first test,
// and settle() waits four times as long.
constexpr int interval_ms = 60;

// One mouse event as the desktop delivers it: a press, a release, or the
// report of a double click (which follows the second press).
enum class Step { press, release, dbl };

struct Action {
  Step step;
  Qt::MouseButton button;
};

std::vector<Action> click(Qt::MouseButton button = Qt::LeftButton) {
  return {{Step::press, button}, {Step::release, button}};
}

// Press, release, press, double click, release.
std::vector<Action> double_click(Qt::MouseButton button = Qt::LeftButton) {
  auto actions = click(button);
  actions.push_back({Step::press, button});
  actions.push_back({Step::dbl, button});
  actions.push_back({Step::release, button});
  return actions;
}

// Takes the first list by value, so the joined script grows in a copy and neither argument
// changes. double_click() + click() gives 5 + 2 = 7 actions.
std::vector<Action> operator+(std::vector<Action> first, const std::vector<Action>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Sends the events synchronously. Unless QTest is given a mouse delay, no event loop runs between
// two of them, so a whole script is over before a timer can fire.
void play(QWidget* target, const std::vector<Action>& actions) {
  for (const auto& action : actions) {
    switch (action.step) {
      case Step::press:
        QTest::mousePress(target, action.button);
        break;
      case Step::release:
        QTest::mouseRelease(target, action.button);
        break;
      case Step::dbl:
        QTest::mouseDClick(target, action.button);
        break;
    }
  }
}

// A target whose own mouse handling must never run once a handler is on it.
class Target : public QLabel {
 public:
  int own_events = 0;
  // Counted apart from own_events, since moves must still arrive while presses and releases must
  // not.
  int moves = 0;

 protected:
  void mouseMoveEvent(QMouseEvent*) override { ++moves; }
  void mousePressEvent(QMouseEvent*) override { ++own_events; }
  void mouseReleaseEvent(QMouseEvent*) override { ++own_events; }
  void mouseDoubleClickEvent(QMouseEvent*) override { ++own_events; }
};

// Every list of a handler writes its name into one log.
struct Recorder {
  QStringList log;
  // The callbacks capture this, so a Recorder has to stay where it was built: those of a copy
  // would still write into the first one's log.
  ClickCallback click{[this](QMouseEvent&, QWidget*) { log << "click"; }};
  ClickCallback left{[this](QMouseEvent&, QWidget*) { log << "left"; }};
  ClickCallback right{[this](QMouseEvent&, QWidget*) { log << "right"; }};
  ClickCallback dbl{[this](QMouseEvent&, QWidget*) { log << "dbl"; }};

  // The general list is registered first, yet the tests expect "left" and "right" ahead of
  // "click": that order comes from the handler, not from the registration.
  void attach(ClickHandler& handler) {
    handler.on_click(click);
    handler.on_left_click(left);
    handler.on_right_click(right);
    handler.on_dbl_click(dbl);
  }
};

// Lets every armed single-click timer expire.
void settle() { QTest::qWait(interval_ms * 4); }

}  // namespace

// Lets whole scripts travel through QTest's data columns. The macro has to stand at global scope.
Q_DECLARE_METATYPE(std::vector<Action>)

class ClickHandlerTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  // Runs once, before the first test. A desktop's own interval may be longer than the 4 * 60 = 240
  // ms that settle() waits.
  void initTestCase() { QApplication::setDoubleClickInterval(interval_ms); }

  void sequencesRunTheirLists_data() {
    QTest::addColumn<std::vector<Action>>("actions");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("single") << click() << QStringList{"left", "click"};
    QTest::newRow("double") << double_click() << QStringList{"dbl"};
    // The first click's timer expires after the third press cleared the flag.
    QTest::newRow("three quick clicks") << double_click() + click()
                                        << QStringList{"dbl", "left", "click", "left", "click"};
    QTest::newRow("right") << click(Qt::RightButton) << QStringList{"right", "click"};
    // There is no list for the middle button, so only the general one runs.
    QTest::newRow("middle") << click(Qt::MiddleButton) << QStringList{"click"};
    QTest::newRow("right double") << double_click(Qt::RightButton) << QStringList{"dbl"};
  }

  void sequencesRunTheirLists() {
    QFETCH(std::vector<Action>, actions);
    QFETCH(QStringList, expected);
    Target target;
    // The handler becomes a child of its target, whose destructor deletes it; the test must not.
    auto* handler = new ClickHandler(&target);
    Recorder recorder;
    recorder.attach(*handler);
    play(&target, actions);
    // Only a double click's handlers run before the interval is over.
    QCOMPARE(recorder.log, expected.startsWith("dbl") ? QStringList{"dbl"} : QStringList{});
    settle();
    QCOMPARE(recorder.log, expected);
    // Zero although the script sent presses and releases: none of them got through to the
    // overrides of Target.
    QCOMPARE(target.own_events, 0);
  }

  void singleClickWaitsForTheInterval() {
    Target target;
    auto* handler = new ClickHandler(&target);
    QElapsedTimer clock;
    // -1 means "not decided yet"; 0 would already count as a measured time.
    qint64 decided_after = -1;
    // The time is taken inside the callback, so the polling below adds nothing to it.
    handler->on_click([&](QMouseEvent&, QWidget*) { decided_after = clock.elapsed(); });
    clock.start();
    QTest::mouseClick(&target, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(decided_after >= 0, 5000);
    // Qt's coarse timers may be off by 5 %, which is 3 ms of 60. The floor of 55 ms allows for
    // that and still fails a click decided at once.
    QVERIFY2(decided_after >= interval_ms - 5, qPrintable(QString::number(decided_after)));
  }

  void handlersGetACopyOfTheReleaseAndTheTarget() {
    Target target;
    // Makes sure that the click at (7, 9) lies inside the widget.
    target.resize(100, 50);
    auto* handler = new ClickHandler(&target);
    QCOMPARE(handler->target(), &target);
    QCOMPARE(handler->parent(), &target);
    Qt::MouseButton button = Qt::NoButton;
    QPoint position;
    QWidget* seen = nullptr;
    QStringList extra;
    const QString captured = "extra argument";
    // The values are copied out instead of keeping a reference to the event. captured is bound by
    // value, as a caller would bind an extra argument.
    handler->on_click([&, captured](QMouseEvent& event, QWidget* widget) {
      button = event.button();
      position = event.position().toPoint();
      seen = widget;
      extra << captured;
    });
    QTest::mouseClick(&target, Qt::RightButton, {}, QPoint(7, 9));
    settle();
    QCOMPARE(button, Qt::RightButton);
    QCOMPARE(position, QPoint(7, 9));
    QCOMPARE(seen, &target);
    // A single entry also shows that the callback ran exactly once.
    QCOMPARE(extra, QStringList{captured});
  }

  // Ctrl-clicks count when the key is still held as the click is decided.
  void modifiersAreReadWhenTheClickIsDecided() {
    Target target;
    auto* handler = new ClickHandler(&target);
    std::vector<Qt::KeyboardModifiers> seen;
    handler->on_click([&](QMouseEvent& event, QWidget*) { seen.push_back(event.modifiers()); });

    // The click carries Control, but the key is up before the interval ends, so the callback must
    // see no modifier.
    QTest::mouseClick(&target, Qt::LeftButton, Qt::ControlModifier);
    QTest::keyRelease(&target, Qt::Key_Control);
    settle();
    // The reverse case: a plain click, with Control pressed while the decision is still pending,
    // must be reported with Control.
    QTest::mouseClick(&target, Qt::LeftButton);
    QTest::keyPress(&target, Qt::Key_Control, Qt::ControlModifier);
    settle();
    // Keeps the held key from reaching into the next test through the application-wide modifier
    // state.
    QTest::keyRelease(&target, Qt::Key_Control);

    // Checked first, because a failed QCOMPARE leaves the function and so protects the indexing
    // below.
    QCOMPARE(seen.size(), std::size_t(2));
    QCOMPARE(seen[0], Qt::KeyboardModifiers(Qt::NoModifier));
    QCOMPARE(seen[1], Qt::KeyboardModifiers(Qt::ControlModifier));
  }

  void duplicateRegistrationRunsTwiceAndOneRemovalRemovesBoth() {
    Target target;
    auto* handler = new ClickHandler(&target);
    QStringList log;
    ClickCallback twice([&](QMouseEvent&, QWidget*) { log << "twice"; });
    ClickCallback other([&](QMouseEvent&, QWidget*) { log << "other"; });
    ClickCallback same_code([&](QMouseEvent&, QWidget*) { log << "twice"; });
    handler->on_click(twice);
    handler->on_click(other);
    handler->on_click(twice);
    QTest::mouseClick(&target, Qt::LeftButton);
    settle();
    QCOMPARE(log, (QStringList{"twice", "other", "twice"}));

    // Removal goes by identity: an equal-looking callback removes nothing.
    log.clear();
    handler->remove_on_click(same_code);
    // twice was never in the double-click list; removing it there must leave its two click entries
    // alone.
    handler->remove_on_dbl_click(twice);
    QTest::mouseClick(&target, Qt::LeftButton);
    settle();
    QCOMPARE(log, (QStringList{"twice", "other", "twice"}));

    log.clear();
    handler->remove_on_click(twice);
    QTest::mouseClick(&target, Qt::LeftButton);
    settle();
    QCOMPARE(log, QStringList{"other"});
  }

  void removingEachListStopsIt() {
    Target target;
    auto* handler = new ClickHandler(&target);
    Recorder recorder;
    recorder.attach(*handler);
    handler->remove_on_left_click(recorder.left);
    handler->remove_on_right_click(recorder.right);
    play(&target, click() + click(Qt::RightButton));
    settle();
    QCOMPARE(recorder.log, (QStringList{"click", "click"}));
    handler->remove_on_dbl_click(recorder.dbl);
    play(&target, double_click());
    settle();
    // Without its callback a double click does nothing at all: it does not fall back to single
    // clicks, so the log still holds just the two earlier entries.
    QCOMPARE(recorder.log, (QStringList{"click", "click"}));
  }

  void installationRefusals() {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ClickHandler(nullptr));
    Target first;
    Target second;
    auto* handler = new ClickHandler(&first);
    QStringList log;
    handler->on_click([&](QMouseEvent&, QWidget* widget) { log << widget->objectName(); });
    // Set after the registration: the callback asks for the name only when it runs.
    first.setObjectName("first");
    try {
      handler->set_target(&second);
      QFAIL("a second target was accepted");
    } catch (const std::runtime_error& error) {
      QCOMPARE(QString(error.what()), QString("Target already set."));
    }
    // The first installation stays in force; the second target keeps its own handling.
    QCOMPARE(handler->target(), &first);
    QTest::mouseClick(&second, Qt::LeftButton);
    QTest::mouseClick(&first, Qt::LeftButton);
    settle();
    QCOMPARE(log, QStringList{"first"});
    // One press plus one release, both handled by the widget itself.
    QCOMPARE(second.own_events, 2);
    QCOMPARE(first.own_events, 0);
  }

  void otherMouseEventsReachTheTarget() {
    Target target;
    // QApplication does not deliver a move without a pressed button to a widget that has mouse
    // tracking off.
    target.setMouseTracking(true);
    new ClickHandler(&target);
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &move);
    QCOMPARE(target.moves, 1);
    QCOMPARE(target.own_events, 0);
  }
};

QTEST_MAIN(ClickHandlerTest)
#include "click_handler_test.moc"

// A termination signal reaches the program as a call on its own thread, and
// only the first: a second signal is the system's again.
#include <signal.h>

#include <QObject>
#include <QTest>

#include "desktop/lib/termination_signals.hpp"

using namespace dorv::desktop;

class TerminationSignalsTest : public QObject {
  Q_OBJECT

 private slots:
  void theFirstSignalIsACallOnTheEventLoop() {
    QObject owner;
    int calls = 0;
    on_termination_signal(&owner, [&] { ++calls; });
    ::raise(SIGTERM);
    // Not from inside the handler: only once the loop runs.
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    QVERIFY(now.sa_handler == SIG_DFL);
    QTest::qWait(50);
    QCOMPARE(calls, 1);
  }
};

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "termination_signals_test.moc"

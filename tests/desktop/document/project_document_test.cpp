// The open project without any widget: reading it on the pool, re-reading a
// part of it, reads held while a view is busy, a change on disk, the
// selection across re-reads and each Container's status after a run.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "desktop/analysis/analysis_session.hpp"
#include "desktop/analysis/run_status.hpp"
#include "desktop/analysis/status_worker.hpp"
#include "desktop/document/project_document.hpp"
#include "desktop/document/project_watcher.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// Upper limit in milliseconds for each wait. A wait ends as soon as its condition holds, so the
// long limit costs time only when a test fails.
constexpr int generous_ms = 60000;

// root > A (an Asset x), B > B1, B2; every Container runs a script that does nothing.
struct Fixture {
  Fixture() {
    folder.write("script.py", "pass\n");
    // The empty name stands for the root itself, which makes five Containers in all.
    for (const QString& name : QStringList{"", "A", "B", "B/B1", "B/B2"}) add(name);
    folder.write("A/x/_asset.json", R"({"name": "x", "file": "x.csv"})");
    folder.write("A/x/x.csv", "1\n");
  }
  // Writes to disk only; a document already loaded learns of the new Container when it next reads
  // that place. The root gets an empty prefix, so that its files do not start with a slash.
  void add(const QString& relative) const {
    const QString prefix = relative.isEmpty() ? QString() : relative + "/";
    folder.write(prefix + "_container.json", "{}");
    folder.write(prefix + "_scripts.json", "[{\"script\": \"" + folder.file("script.py").toUtf8() + "\"}]");
  }
  // An id is the full path of the resource's folder. The empty name is handled apart, so the
  // root's id is the folder's path exactly as the document reports it.
  QString id(const QString& relative) const { return relative.isEmpty() ? folder.path() : folder.file(relative); }
  // Each message's text.
  static QStringList texts(const QSignalSpy& spy) {
    QStringList out;
    for (const auto& arguments : spy) out << arguments.at(0).value<Message>().message;
    return out;
  }

  // The folder is declared before the document and so outlives it: members are destroyed in
  // reverse order.
  testing::TempFolder folder;
  ProjectDocument document;
};

}  // namespace

class ProjectDocumentTest : public QObject {
  Q_OBJECT

 private slots:
  void opensOnThePoolAndReportsUnreadableFilesOnce() {
    Fixture f;
    // A lone brace is not complete JSON, so this Asset cannot be read while the Container around
    // it still can.
    f.folder.write("B/B2/broken/_asset.json", "{");
    QSignalSpy loaded(&f.document, &ProjectDocument::loaded);
    QSignalSpy messages(&f.document, &ProjectDocument::message);
    // The second argument lists the ids that are to be collapsed once the tree is there.
    f.document.open(f.folder.path(), {f.id("B")});
    // Nothing is shown before the read arrives.
    QVERIFY(f.document.loading());
    QVERIFY(f.document.root() == nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, generous_ms);
    QVERIFY(!f.document.loading());
    QCOMPARE(f.document.root_path(), f.folder.path());
    // The root, A, B, B1 and B2. Assets have no entry here, and the unreadable one does not cost
    // its Container its place.
    QCOMPARE(f.document.states().size(), std::size_t(5));
    QVERIFY(!f.document.expanded(f.id("B")));
    QCOMPARE(messages.count(), 1);
    QVERIFY2(Fixture::texts(messages).front().startsWith("Could not read B/B2/broken/_asset.json"),
             qPrintable(Fixture::texts(messages).front()));
    // The status was read beside the tree, once.
    StatusWorker* status = f.document.session()->status_worker();
    // Both conditions are needed: a known status shows that a result has arrived, and an idle
    // worker that no further load is running, so the count checked next has come to rest.
    QTRY_VERIFY_WITH_TIMEOUT(f.document.run_status()->known() && !status->busy(), generous_ms);
    QCOMPARE(status->loads(), 1);

    // Read again unchanged: said once; mended and broken again: said again.
    QVERIFY(f.document.load(f.folder.path(), f.document.collapsed_ids()));
    // The second load met the same broken file, but a failure already reported is not reported
    // again.
    QCOMPARE(messages.count(), 1);
    // A tree read again: so is the project for the status.
    QTRY_VERIFY_WITH_TIMEOUT(!status->busy(), generous_ms);
    QCOMPARE(status->loads(), 2);
    QVERIFY(!f.document.expanded(f.id("B")));
    // A read that finds the file in order makes the document forget the failure, so the next break
    // counts as new and brings the total to two.
    f.folder.write("B/B2/broken/_asset.json", "{}");
    QVERIFY(f.document.load(f.folder.path()));
    f.folder.write("B/B2/broken/_asset.json", "[");
    QVERIFY(f.document.load(f.folder.path()));
    QCOMPARE(messages.count(), 2);

    // A later read wins over one under way.
    Fixture other;
    // This read is still on its way when load(), which has its result on return, brings in the
    // first project. The late result has to be dropped.
    f.document.open(other.folder.path());
    QVERIFY(f.document.load(f.folder.path()));
    QTRY_VERIFY_WITH_TIMEOUT(!f.document.loading(), generous_ms);
    // Gives a late result the chance to be delivered, so that one wrongly accepted would show in
    // the path checked next.
    QCoreApplication::processEvents();
    QCOMPARE(f.document.root_path(), f.folder.path());
  }

  // The root is the new one as soon as an open is asked for, with the tree
  // it replaces still shown; what is collapsed on hearing it goes into the
  // tree the read brings. The same root read again says nothing; a close
  // says so before its tree goes.
  void anOpenSaysItsRootBeforeItsRead() {
    // The slot connected below runs inside the signal, so it records which tree is shown at that
    // very moment and collapses a Container of a project that has not been read yet.
    Fixture f;
    QVERIFY(f.document.load(f.folder.path()));
    Fixture other;
    QSignalSpy roots(&f.document, &ProjectDocument::rootPathChanged);
    QSignalSpy loaded(&f.document, &ProjectDocument::loaded);
    QStringList tree_on_signal;
    connect(&f.document, &ProjectDocument::rootPathChanged, &f.document, [&](const QString&) {
      tree_on_signal << (f.document.root() ? QString::fromStdString(f.document.root()->id()) : QString());
      f.document.collapse({other.id("B")});
    });
    f.document.open(other.folder.path());
    QCOMPARE(roots.count(), 1);
    QCOMPARE(roots.at(0).at(0).toString(), other.folder.path());
    QCOMPARE(f.document.root_path(), other.folder.path());
    QCOMPARE(loaded.count(), 0);
    // One entry, the old root: the tree had not been replaced when the signal came.
    QCOMPARE(tree_on_signal, QStringList{f.folder.path()});
    // Until the read arrives, paths resolve in the tree shown.
    QVERIFY(!f.document.resource_at(other.folder.file("A/x/x.csv")));
    QVERIFY(f.document.resource_at(f.folder.file("A/x/x.csv")));

    // From here on the new tree is shown, and the paths that did not resolve above must do so.
    QVERIFY(testing::wait_until_read(f.document));
    QCOMPARE(QString::fromStdString(f.document.root()->id()), other.folder.path());
    // Collapsed from within the slot, when the tree shown did not contain this id at all. A, which
    // was not collapsed, serves as the counterpart.
    QVERIFY(!f.document.expanded(other.id("B")));
    QVERIFY(f.document.expanded(other.id("A")));
    const auto found = f.document.resource_at(other.folder.file("A/x/x.csv"));
    QVERIFY(found);
    // The second part of the result is the Asset's id, absent when the path belongs to a Container
    // alone.
    QCOMPARE(found->second.value_or(QString()), other.id("A/x"));

    // The root stays the same, so no further rootPathChanged may come, and what was collapsed has
    // to survive the new tree.
    f.document.reread_project();
    QVERIFY(testing::wait_until_read(f.document));
    QCOMPARE(roots.count(), 1);
    QVERIFY(!f.document.expanded(other.id("B")));

    // An empty path closes the project. This takes effect within the call, so the checks below
    // need no wait.
    f.document.open(QString());
    QCOMPARE(roots.count(), 2);
    QCOMPARE(roots.at(1).at(0).toString(), QString());
    // The second entry is the project just closed, which shows that its tree still stood when the
    // signal was sent.
    QCOMPARE(tree_on_signal, (QStringList{f.folder.path(), other.folder.path()}));
    QVERIFY(f.document.root() == nullptr);
    QVERIFY(f.document.root_path().isEmpty());
  }

  // A folder without a Container is a read that succeeds with nothing in it: load() returns true,
  // loaded is sent and the path is taken over, but there is no root.
  void aRootThatIsNoContainerLeavesNoTree() {
    Fixture f;
    QVERIFY(f.document.load(f.folder.path()));
    // Something has to be selected first, or the empty selection at the end would prove nothing.
    f.document.select_container(f.id("A"));
    testing::TempFolder plain;
    plain.write("notes.txt", "x");
    QSignalSpy loaded(&f.document, &ProjectDocument::loaded);
    QVERIFY(f.document.load(plain.path()));
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(f.document.root_path(), plain.path());
    QVERIFY(f.document.root() == nullptr);
    QVERIFY(f.document.states().empty());
    QVERIFY(f.document.selection().containers.isEmpty());
  }

  void aSubtreeRereadArrivesQueuedKeepingTheRestAndTheSelection() {
    Fixture f;
    // Replaces the root's empty object file, so that there is a value to find when walking up from
    // a Container added later.
    f.folder.write("_container.json", R"({"metadata": {"site": "north"}})");
    QVERIFY(f.document.load(f.folder.path()));
    // Kept to compare addresses after the read: the same pointer means that A was left in place
    // and not built again.
    const auto* a = f.document.container(f.id("A"));
    // These three calls set up what has to survive: a collapsed Container and a selected one
    // inside B, the part read again, and a selected Asset outside it.
    f.document.set_expanded(f.id("B/B2"), false);
    f.document.select_container(f.id("B/B1"));
    f.document.select_asset(f.id("A"), f.id("A/x"));
    QSignalSpy root_changed(&f.document, &ProjectDocument::rootChanged);
    QSignalSpy reloaded(&f.document, &ProjectDocument::subtreeReloaded);

    // Added after the load, so only a new read of B can bring it into the tree.
    f.add("B/B3");
    f.document.reread_subtree(f.id("B"));
    // Read on the pool: nothing changes before it arrives.
    QVERIFY(f.document.loading());
    QCOMPARE(reloaded.count(), 0);
    QVERIFY(f.document.state(f.id("B/B3")) == nullptr);
    QVERIFY(testing::wait_until_read(f.document));
    // A subtree read is told through subtreeReloaded alone; rootChanged is kept for a new tree.
    QCOMPARE(root_changed.count(), 0);
    QCOMPARE(reloaded.count(), 1);
    QVERIFY(f.document.state(f.id("B/B3")) != nullptr);
    QCOMPARE(f.document.container(f.id("A")), a);
    // B2 lies within the part that was read again, yet it is still collapsed.
    QVERIFY(!f.document.expanded(f.id("B/B2")));
    QCOMPARE(f.document.selection().containers, QStringList{f.id("B/B1")});
    // Spliced into its parent: what it inherits resolves through the tree.
    const auto* b3 = f.document.container(f.id("B/B3"));
    // Checks the links upwards step by step, from B3 to B to the root. B3 and B hold no metadata
    // of their own, so "north" can only come from the top.
    QCOMPARE(b3->parent(), f.document.container(f.id("B")));
    QCOMPARE(b3->parent()->parent(), f.document.root().get());
    QCOMPARE(b3->parent()->parent()->metadata.value("site", ""), std::string("north"));

    // What is gone leaves the selection; the rest stays selected.
    QVERIFY(QDir(f.id("B/B1")).removeRecursively());
    // The parent is named because the deleted folder itself can no longer be read. B1 was selected
    // and has to drop out, while the Asset in A is not affected.
    f.document.reread_subtree(f.id("B"));
    QVERIFY(testing::wait_until_read(f.document));
    QVERIFY(f.document.state(f.id("B/B1")) == nullptr);
    QVERIFY(f.document.selection().containers.isEmpty());
    QVERIFY(f.document.asset_selected(f.id("A"), f.id("A/x")));

    // The root, an unknown id and a Container gone all read the whole project.
    QVERIFY(QDir(f.id("B")).removeRecursively());
    for (const QString& id : {f.id(""), f.id("nowhere"), f.id("B")}) {
      // The spy keeps adding up over the rounds, so each one compares with the count at its own
      // start.
      const int before = root_changed.count();
      f.document.reread_subtree(id);
      QVERIFY(testing::wait_until_read(f.document));
      QCOMPARE(root_changed.count(), before + 1);
    }
    // With B and everything below it deleted, the root and A are left.
    QCOMPARE(f.document.states().size(), std::size_t(2));
  }

  // The first read may start before B3 is written and miss it; the second is asked for afterwards
  // and has to find it. Accepting both, or only the first, would break the checks.
  void ofTwoQuickRereadsTheLaterWins() {
    Fixture f;
    QVERIFY(f.document.load(f.folder.path()));
    QSignalSpy reloaded(&f.document, &ProjectDocument::subtreeReloaded);
    QSignalSpy loaded(&f.document, &ProjectDocument::loaded);
    f.document.reread_subtree(f.id("B"));
    f.add("B/B3");
    f.document.reread_subtree(f.id("B"));
    QVERIFY(testing::wait_until_read(f.document));
    // Lets any result still queued arrive before counting, since a second signal could otherwise
    // come after the check.
    QCoreApplication::processEvents();
    QCOMPARE(reloaded.count(), 1);
    // The loaded signal is sent for a subtree read too, so its count rises along with
    // subtreeReloaded.
    QCOMPARE(loaded.count(), 1);
    QVERIFY(f.document.state(f.id("B/B3")) != nullptr);

    // A read of the whole project started later wins over a subtree read under way.
    f.add("B/B4");
    f.document.reread_subtree(f.id("B"));
    f.document.open(f.folder.path());
    QVERIFY(testing::wait_until_read(f.document));
    QCoreApplication::processEvents();
    // Unchanged from above: the subtree read that was overtaken must not report, while the read of
    // the whole project raises the loaded count to two.
    QCOMPARE(reloaded.count(), 1);
    QCOMPARE(loaded.count(), 2);
    QVERIFY(f.document.state(f.id("B/B4")) != nullptr);
  }

  // Paths are relative to the root. A named Container covers those below it, so B/B1, B and B/B2
  // come down to one read of B, while A and B/B2 need one each. A folder the tree does not know
  // falls back to the nearest Container above it: A/new/deeper gives A. Naming the root, or
  // nothing, reads everything.
  void changesReadTheOutermostContainerNamed_data() {
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("reread");  // empty: the whole project
    QTest::newRow("one") << QStringList{"B/B1"} << QStringList{"B/B1"};
    QTest::newRow("nested") << QStringList{"B/B1", "B", "B/B2"} << QStringList{"B"};
    QTest::newRow("apart") << QStringList{"A", "B/B2"} << QStringList{"A", "B/B2"};
    QTest::newRow("gone folder") << QStringList{"A/new/deeper"} << QStringList{"A"};
    QTest::newRow("root") << QStringList{"B", ""} << QStringList{};
    QTest::newRow("nothing named") << QStringList{} << QStringList{};
  }
  void changesReadTheOutermostContainerNamed() {
    QFETCH(QStringList, changed);
    QFETCH(QStringList, reread);
    Fixture f;
    QVERIFY(f.document.load(f.folder.path()));
    QSignalSpy root_changed(&f.document, &ProjectDocument::rootChanged);
    QSignalSpy reloaded(&f.document, &ProjectDocument::subtreeReloaded);
    QStringList ids;
    for (const QString& relative : changed) ids << f.id(relative);
    // B2 starts collapsed and A expanded, and both are switched while the read is under way. The
    // state at the time of arrival has to win over the one at the start, in both directions.
    f.document.collapse({f.id("B/B2")});
    f.document.reread_changed(ids);
    // Read on the pool; collapsed meanwhile stays collapsed.
    QVERIFY(f.document.loading());
    f.document.set_expanded(f.id("B/B2"), true);
    f.document.set_expanded(f.id("A"), false);
    QVERIFY(testing::wait_until_read(f.document));
    QVERIFY(!f.document.expanded(f.id("A")));
    QVERIFY(f.document.expanded(f.id("B/B2")));
    QStringList got;
    // The signal carries full ids, which are made relative again to match the table.
    for (const auto& arguments : reloaded) got << QDir(f.folder.path()).relativeFilePath(arguments.at(0).toString());
    // Read side by side: in the order they arrive.
    got.sort();
    QCOMPARE(got, reread);
    // Exactly one kind of signal is expected: rootChanged once for the whole project, or not at
    // all when subtrees were read.
    QCOMPARE(root_changed.count(), reread.isEmpty() ? 1 : 0);
  }

  // Which folder is read depends on where the action changes the disk. A child is added inside the
  // node, so the node itself is enough; duplicating, excluding or renaming it changes its parent's
  // folder, so for B/B1 or B/B2 that is B.
  void aNodesChangeReadsWhereItsFolderChanged_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("reread");  // "*": the whole project
    QTest::newRow("child added") << "child_added"
                                 << "B/B1"
                                 << "B/B1";
    QTest::newRow("duplicated") << "tree_duplicated"
                                << "B/B1"
                                << "B";
    QTest::newRow("excluded") << "tree_excluded"
                              << "B/B2"
                              << "B";
    QTest::newRow("renamed") << "properties_updated"
                             << "B/B2"
                             << "B";
    // The parent is the root: read whole.
    QTest::newRow("the root's child excluded") << "tree_excluded"
                                               << "A"
                                               << "*";
    // An action without a rule of its own falls back to reading the whole project.
    QTest::newRow("anything else") << "scripts_moved"
                                   << "B/B1"
                                   << "*";
  }
  void aNodesChangeReadsWhereItsFolderChanged() {
    QFETCH(QString, action);
    QFETCH(QString, on);
    QFETCH(QString, reread);
    Fixture f;
    QVERIFY(f.document.load(f.folder.path()));
    QSignalSpy root_changed(&f.document, &ProjectDocument::rootChanged);
    QSignalSpy reloaded(&f.document, &ProjectDocument::subtreeReloaded);
    f.document.reread_after(action.toStdString(), f.id(on));
    QVERIFY(testing::wait_until_read(f.document));
    // The two kinds of read exclude each other, so each branch also checks that the other signal
    // stayed silent.
    if (reread == "*") {
      QCOMPARE(root_changed.count(), 1);
      QCOMPARE(reloaded.count(), 0);
    } else {
      QCOMPARE(root_changed.count(), 0);
      QCOMPARE(reloaded.count(), 1);
      QCOMPARE(reloaded.at(0).at(0).toString(), f.id(reread));
    }
  }

  // In the container column an empty text means the root itself, and a dash that no resource is
  // found. In the asset column an empty text means that the path belongs to the Container alone.
  void aPathFindsTheResourceHoldingIt_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("container");  // empty: none
    QTest::addColumn<QString>("asset");      // empty: none
    QTest::newRow("the root") << ""
                              << ""
                              << "";
    QTest::newRow("a Container") << "B/B1"
                                 << "B/B1"
                                 << "";
    QTest::newRow("its object file") << "B/B1/_container.json"
                                     << "B/B1"
                                     << "";
    QTest::newRow("an Asset") << "A/x"
                              << "A"
                              << "A/x";
    QTest::newRow("its data file") << "A/x/x.csv"
                                   << "A"
                                   << "A/x";
    // Neither folder has an object file, so the search climbs from "deeper" past "plain" to B.
    QTest::newRow("a plain folder inside") << "B/plain/deeper"
                                           << "B"
                                           << "";
    // The link points to B, so link/B1 has to be found under its real place, B/B1.
    QTest::newRow("through a link") << "link/B1"
                                    << "B/B1"
                                    << "";
    QTest::newRow("not there") << "nowhere"
                               << "-"
                               << "";
    // Leads to the folder above the project, which must not be taken for the root.
    QTest::newRow("outside") << "../"
                             << "-"
                             << "";
  }
  void aPathFindsTheResourceHoldingIt() {
    QFETCH(QString, path);
    QFETCH(QString, container);
    QFETCH(QString, asset);
    Fixture f;
    f.folder.write("B/plain/deeper/notes.txt", "x");
    // The first argument is the target and the second the link to create. It is made before the
    // load, so the read meets the link as well.
    QVERIFY(QFile::link(f.id("B"), f.id("link")));
    QVERIFY(f.document.load(f.folder.path()));
    const auto found = f.document.resource_at(f.id(path));
    if (container == "-") {
      QVERIFY(!found);
      return;
    }
    QVERIFY(found);
    QCOMPARE(found->first, f.id(container));
    // A missing Asset is turned into an empty string, so that both cases can be compared in one
    // line.
    QCOMPARE(found->second.value_or(QString()), asset.isEmpty() ? QString() : f.id(asset));
  }

  // Root, A and B all start collapsed. Showing B2 needs the root and B expanded; A is not on the
  // way and has to stay as it was.
  void expandingAboveShowsAContainer() {
    Fixture f;
    QVERIFY(f.document.load(f.folder.path(), {f.id(""), f.id("B"), f.id("A")}));
    f.document.expand_above(f.id("B/B2"));
    QVERIFY(f.document.expanded(f.id("")));
    QVERIFY(f.document.expanded(f.id("B")));
    QVERIFY(!f.document.expanded(f.id("A")));
  }

  void readsWaitWhileHeld() {
    Fixture f;
    QVERIFY(f.document.load(f.folder.path()));
    bool busy = true;
    // The document calls this function to learn whether a view is busy. It captures the variable
    // by reference, so changing "busy" below takes effect without setting the hold again.
    f.document.set_hold([&busy] { return busy; });
    QSignalSpy loaded(&f.document, &ProjectDocument::loaded);
    f.add("A/new");
    f.document.reread_subtree(f.id("A"));
    f.document.open(f.folder.path());
    // Loading ends when the result has arrived, even though the hold keeps it from being shown;
    // the checks that follow depend on that difference.
    QTRY_VERIFY_WITH_TIMEOUT(!f.document.loading(), generous_ms);
    QCoreApplication::processEvents();
    QCOMPARE(loaded.count(), 0);
    QVERIFY(f.document.state(f.id("A/new")) == nullptr);
    // Still held: resuming does nothing yet.
    f.document.resume();
    QCOMPARE(loaded.count(), 0);
    busy = false;
    f.document.resume();
    // The held project read is put in place within resume() itself, so no wait comes before this
    // check.
    QCOMPARE(loaded.count(), 1);
    QVERIFY(f.document.state(f.id("A/new")) != nullptr);

    // A subtree read that arrives while held waits too, and is read again once idle.
    f.add("A/newer");
    f.document.reread_subtree(f.id("A"));
    // Set only after the read was asked for, so that the hold begins while the read is under way.
    busy = true;
    QVERIFY(testing::wait_until_read(f.document));
    QCoreApplication::processEvents();
    QCOMPARE(loaded.count(), 1);
    QVERIFY(f.document.state(f.id("A/newer")) == nullptr);
    busy = false;
    // Unlike the project read above, this one starts anew on resuming, which is why a wait has to
    // follow before the tree is checked.
    f.document.resume();
    QVERIFY(testing::wait_until_read(f.document));
    QCOMPARE(loaded.count(), 2);
    QVERIFY(f.document.state(f.id("A/newer")) != nullptr);
    QVERIFY(f.document.state(f.id("A/new")) != nullptr);
  }

  void aChangeOnDiskIsReadWhereItHappened() {
    Fixture f;
    bool dialog_open = true;
    // This hold applies to changes reported from disk. The load on the next line goes through
    // although the dialog counts as open.
    f.document.set_disk_hold([&dialog_open] { return dialog_open; });
    QVERIFY(f.document.load(f.folder.path()));
    QSignalSpy reloaded(&f.document, &ProjectDocument::subtreeReloaded);
    QSignalSpy root_changed(&f.document, &ProjectDocument::rootChanged);
    // The watcher has to be settled before anything is written, so that the new folder reaches it
    // as a change of its own.
    QTRY_VERIFY_WITH_TIMEOUT(f.document.watcher()->settled(), generous_ms);
    f.add("B/B1/new");
    // Held: the report waits in the watcher, to come again once settled.
    QTest::qWait(3 * ProjectWatcher::default_settle_ms);
    QCOMPARE(reloaded.count(), 0);
    // The watcher still has something to deliver, so the change was put off and not lost.
    QVERIFY(!f.document.watcher()->idle());
    // No call to resume() follows: the watcher reports again by itself and then finds the hold
    // released.
    dialog_open = false;
    QTRY_VERIFY_WITH_TIMEOUT(f.document.state(f.id("B/B1/new")) != nullptr, generous_ms);
    QCOMPARE(root_changed.count(), 0);
    QCOMPARE(reloaded.count(), 1);
    // The new folder was unknown to the tree, so the nearest Container above it was read, and not
    // the whole project.
    QCOMPARE(reloaded.at(0).at(0).toString(), f.id("B/B1"));
  }

  void theStatusFollowsARun() {
    Fixture f;
    QVERIFY(f.document.load(f.folder.path()));
    RunStatus* status = f.document.run_status();
    AnalysisSession* session = f.document.session();
    // Every read asks for the status.
    QTRY_VERIFY_WITH_TIMEOUT(status->known() && !session->status_worker()->busy(), generous_ms);
    for (const QString& relative : {"", "A", "B/B2"}) {
      QVERIFY(status->get(f.id(relative)) != nullptr);
      // Before the first run each Container has a reason to be run; a missing reason, checked
      // further down, means that there is nothing left to do.
      QCOMPARE(status->get(f.id(relative))->reason.value_or("-"), QString("never run"));
    }
    QSignalSpy finished(session, &AnalysisSession::runFinished);
    QSignalSpy messages(session, &AnalysisSession::message);
    session->start_native(f.folder.path());
    // The state changes within the call that starts the run, so it can be checked without waiting.
    QCOMPARE(session->analysis_state(), AnalysisState::running);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, generous_ms);
    QCOMPARE(session->analysis_state(), AnalysisState::ready);
    // Exactly one message that is not an error is expected; on failure all the texts are printed
    // to show what went wrong.
    QVERIFY2(messages.count() == 1 && messages.at(0).at(0).value<Message>().type != MessageType::error,
             qPrintable(Fixture::texts(messages).join('\n')));
    f.document.refresh_status();
    QTRY_VERIFY_WITH_TIMEOUT(!session->status_worker()->busy(), generous_ms);
    // Delivers results still queued after the worker went idle, so that the status checked next is
    // the new one.
    QCoreApplication::processEvents();
    for (const QString& relative : {"", "A", "B/B2"}) QVERIFY(!status->get(f.id(relative))->reason);

    // A status asked for during a run is read once it has ended.
    session->set_analysis_state(AnalysisState::running);
    f.folder.write("A/x/x.csv", "2\n");
    f.document.refresh_status();
    // An idle worker shows that the request was put off and not started beside the run.
    QVERIFY(!session->status_worker()->busy());
    session->set_analysis_state(AnalysisState::ready);
    // Ending the run is enough to start the waiting read. The changed data file gives A a reason
    // to run again, while B, which does not hold it, stays without one.
    QTRY_VERIFY_WITH_TIMEOUT(status->get(f.id("A"))->reason.has_value(), generous_ms);
    QVERIFY(!status->get(f.id("B"))->reason);
  }
};

// No widget is used, so an application without a GUI is enough; it still provides the event loop
// through which the results of the pool arrive.
QTEST_GUILESS_MAIN(ProjectDocumentTest)
#include "project_document_test.moc"

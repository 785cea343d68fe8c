// How a script made an Asset, above its data preview: the summary line read
// off the window's thread, "Show how it was made" with the record `dorv why`
// prints, each input a link that selects it in the File Tree and on the
// Project tab, a changed input, an unreadable record, and an Asset no script
// made showing nothing.
#include <QDialog>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "analysis/content_digest.hpp"
#include "analysis/file_snapshot.hpp"
#include "analysis/provenance.hpp"
#include "core/json.hpp"
#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/preview/asset_preview_pane.hpp"
#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/preview/provenance_line.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/document/project_document.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;
using dorv::core::Json;

namespace {

constexpr int generous_ms = 30000;

// A project whose Asset c/summary was made by scripts/summarise.py from the
// Asset c/raw and a loose file with a name that looks like HTML; c/raw is
// a plain Asset. The record is written as a recording run writes it.
struct Study {
  testing::TempFolder folder;
  QString root = folder.file("p");

  Study() {
    folder.write("p/_container.json", R"({"name": "p"})");
    folder.write("p/scripts/summarise.py", "print('summary')\n");
    folder.write("p/c/_container.json", R"({"name": "c"})");
    folder.write("p/c/raw/_asset.json", R"({"name": "raw", "file": "raw.csv"})");
    folder.write("p/c/raw/raw.csv", "t,v\n1,2\n");
    folder.write("p/c/<b>note.txt", "loose\n");
    folder.write("p/c/summary/_asset.json", R"({"name": "summary", "file": "summary.json", "creator_type": "script"})");
    folder.write("p/c/summary/summary.json", R"({"mean": 2})");
    QDir(root).mkpath(".dorv/provenance");
    write_record();
  }

  Json input(const std::string& path, const std::string& asset = {}) const {
    const std::string file = (root + "/").toStdString() + path;
    const auto stamp = dorv::analysis::stamp_file(file, path);
    Json entry{{"path", path},
               {"digest", dorv::analysis::digest_text(dorv::analysis::file_digest(file, {}))},
               {"stamp", Json::array({stamp.size, stamp.mtime_ns, stamp.inode})}};
    if (!asset.empty()) {
      entry["asset"] = asset;
      entry["container"] = "c";
    }
    return entry;
  }

  Json record() const {
    return Json{
        {"asset", "c/summary"},
        {"name", "summary"},
        {"file", "c/summary/summary.json"},
        {"run", Json{{"id", "5f0c"}, {"start", "2026-06-04T10:00:00Z"}}},
        {"container", "c"},
        {"script", Json{{"path", "scripts/summarise.py"},
                        {"hash", dorv::analysis::content_hash((root + "/scripts/summarise.py").toStdString())}}},
        {"started", "2026-06-04T10:00:01Z"},
        {"ended", "2026-06-04T10:00:02Z"},
        {"exit_status", 0},
        {"python", Json{{"version", "3.11.2"}}},
        {"modules", Json{{"numpy", "1.24.2"}}},
        {"dorv", "1.0"},
        {"host", "lab"},
        {"inputs", Json::array({input("c/_container.json"), input("c/<b>note.txt"), input("c/raw/_asset.json", "c/raw"),
                                input("c/raw/raw.csv", "c/raw")})}};
  }

  QString record_file() const {
    return root + "/.dorv/provenance/" + QString::fromStdString(dorv::analysis::provenance_file_name("c/summary"));
  }
  void write_record() const {
    folder.write(QDir(folder.path()).relativeFilePath(record_file()), record().dump().c_str());
  }
};

void wait(ProvenanceLine* line) {
  QTRY_VERIFY_WITH_TIMEOUT(!line->loading(), generous_ms);
  QCoreApplication::processEvents();
}

QLabel* input_links(QWidget* dialog) { return dialog->findChild<QLabel*>("provenance_inputs"); }

}  // namespace

class ProvenanceLineTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void summaryAndRecordOfAScriptMadeAsset() {
    Study study;
    DataPreview preview;
    preview.show();
    ProvenanceLine* line = preview.provenance();
    preview.setResource(study.root + "/c/summary", study.root);
    wait(line);
    QVERIFY(line->isVisible());
    QCOMPARE(line->summaryLabel()->text(), QString("Made by summarise.py on 4 June 2026 from 1 file; current"));
    QCOMPARE(line->summaryLabel()->textFormat(), Qt::PlainText);

    // The dialog holds what `dorv why` prints.
    QWidget* dialog = line->showDetails();
    QVERIFY(dialog != nullptr && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QString("How c/summary was made | Dorv Desktop"));
    const Json record = study.record();
    const std::string why =
        "c/summary\n" +
        dorv::analysis::provenance_summary(record, dorv::analysis::provenance_status(study.root.toStdString(), record));
    QCOMPARE(dialog->findChild<QPlainTextEdit*>("provenance_record")->toPlainText(), QString::fromStdString(why));
    // One link per input Asset and loose file, the project's own files left out; names escaped.
    QLabel* links = input_links(dialog);
    QVERIFY(links != nullptr);
    QCOMPARE(links->text(), QString("<a href=\"0\">c/raw</a><br><a href=\"1\">c/&lt;b&gt;note.txt</a>"));
    QStringList chosen;
    connect(&preview, &DataPreview::selectRequested, this, [&](const QString& path) { chosen << path; });
    emit links->linkActivated("1");
    emit links->linkActivated("7");  // no such input
    QCOMPARE(chosen, QStringList{study.root + "/c/<b>note.txt"});
    dialog->close();

    // An edited input: out of date, and its link says so.
    study.folder.write("p/c/raw/raw.csv", "t,v\n1,2\n3,4\n");
    preview.setResource(study.root + "/c/summary", study.root);
    QVERIFY(line->isVisible());  // the same Asset read again keeps its line meanwhile
    wait(line);
    QCOMPARE(line->summaryLabel()->text(),
             QString("Made by summarise.py on 4 June 2026 from 1 file; out of date: input changed: c/raw/raw.csv"));
    QCOMPARE(line->view().inputs.front().note, QString("changed since"));

    // A record that cannot be read is said, with no button.
    study.folder.write(QDir(study.folder.path()).relativeFilePath(study.record_file()), "{not json");
    preview.setResource(study.root + "/c/summary", study.root);
    wait(line);
    QVERIFY(line->isVisible());
    QVERIFY(line->summaryLabel()->text().startsWith("How it was made cannot be read: The provenance record "));
    QVERIFY(!line->detailsButton()->isVisible());
    QCOMPARE(line->showDetails(), nullptr);
  }

  void nothingForAnAssetNoScriptMade() {
    Study study;
    DataPreview preview;
    preview.show();
    preview.setResource(study.root + "/c/summary", study.root);
    wait(preview.provenance());
    QVERIFY(preview.provenance()->isVisible());
    for (const QString& resource : {study.root + "/c/raw", study.root + "/c", study.root + "/c/raw/raw.csv"}) {
      preview.setResource(resource, study.root);
      wait(preview.provenance());
      QVERIFY2(!preview.provenance()->isVisible(), qPrintable(resource));
    }
    preview.setResource(study.root + "/c/summary", study.root);
    preview.setFile(study.root + "/c/raw/raw.csv");  // a file alone: no Asset
    wait(preview.provenance());
    QVERIFY(!preview.provenance()->isVisible());
  }

  void anInputLinkSelectsItInBothTabs() {
    Study study;
    QMainWindow main;
    auto* window = new DorvDesktopInterface(&main, "resources/base", false, {}, study.root);
    testing::wait_until_read(*window->project()->document());
    main.setCentralWidget(window);
    main.resize(1200, 700);
    main.show();
    const QString root = window->root();
    const auto selected_path = [&] {
      return window->fileModel()->filePath(window->fileTree()->view()->selectionModel()->currentIndex());
    };

    // The File Tree tab: the summary selected shows its line; the input link selects the input.
    window->tabs()->setCurrentIndex(window->tabs()->indexOf(window->fileTree()->parentWidget()));
    window->fileTree()->selectPath(root + "/c/summary");
    ProvenanceLine* line = window->dataPreview()->provenance();
    QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), generous_ms);
    QWidget* dialog = line->showDetails();
    QVERIFY(dialog != nullptr);
    emit input_links(dialog)->linkActivated("0");
    QCOMPARE(selected_path(), root + "/c/raw");
    dialog->close();

    // The Project tab: the Asset selected there, alone.
    window->tabs()->setCurrentIndex(window->tabs()->indexOf(window->project()->parentWidget()->parentWidget()));
    QTRY_VERIFY(window->project()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(window->project()->document()->contains(root + "/c", root + "/c/summary"),
                             generous_ms);
    QVERIFY(window->project()->selectPath(root + "/c/summary/summary.json"));
    line = window->assetPreview()->preview()->provenance();
    QTRY_VERIFY_WITH_TIMEOUT(line->isVisible(), generous_ms);
    dialog = line->showDetails();
    QVERIFY(dialog != nullptr);
    emit input_links(dialog)->linkActivated("0");
    const Selection& selection = window->project()->document()->selection();
    QCOMPARE(selection.assets.size(), std::size_t(1));
    QCOMPARE(selection.assets.front().first, root + "/c");
    QCOMPARE(selection.assets.front().second, QStringList{root + "/c/raw"});
    QCOMPARE(selected_path(), root + "/c/raw");
    // A loose file selects its Container.
    emit input_links(dialog)->linkActivated("1");
    QCOMPARE(window->project()->document()->selection().containers, QStringList{root + "/c"});
    QVERIFY(!window->project()->document()->selection().has_assets());
    QCOMPARE(selected_path(), root + "/c/<b>note.txt");
    // A file in a folder of an Asset selects the Asset; outside the project nothing.
    study.folder.write("p/c/raw/parts/part-1.csv", "t\n1\n");
    QVERIFY(window->project()->selectPath(root + "/c/raw/parts/part-1.csv"));
    QCOMPARE(window->project()->document()->selection().assets.front().second, QStringList{root + "/c/raw"});
    QVERIFY(!window->project()->selectPath(study.folder.path()));
    dialog->close();
  }
};

QTEST_MAIN(ProvenanceLineTest)
#include "provenance_line_test.moc"

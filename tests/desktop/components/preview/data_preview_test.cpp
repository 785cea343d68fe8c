// The data preview beside the properties editor: a CSV table with its column
// types and a plot of two numeric columns, images, JSON as a tree, Markdown,
// a binary file, a missing file, a huge file read only up to the byte cap,
// named pipes and devices never opened, hostile files (a long line, deep or
// huge JSON, long Markdown, many SVG elements, a wide table) bounded,
// an Asset selected in the File Tree tab or in the Project tab, and where the
// preview goes so that the properties editor keeps its fields whole.
#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include "desktop/components/file_tree/dorv_file_tree.hpp"
#include "desktop/components/metadata/container_preview_combo_box.hpp"
#include "desktop/components/preview/asset_preview_pane.hpp"
#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/preview/plot_widget.hpp"
#include "desktop/components/preview/preview_splitter.hpp"
#include "desktop/components/project/dorv_project.hpp"
#include "desktop/components/project_tree/container_node.hpp"
#include "desktop/components/project_tree/dorv_project_tree.hpp"
#include "desktop/components/properties_editor/dorv_properties_editor.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "desktop/lib/preview_content.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

// An upper limit for waiting, not a delay: the QTRY checks go on as soon as their condition holds.
// 30000 ms is half a minute, for slow machines.
constexpr int generous_ms = 30000;

// Shows `path` and waits for the read to end.
void show(DataPreview& preview, const QString& path) {
  // setFile() only starts the read. The page, the header and the contents are valid once loading()
  // is false again, so tests go through this helper.
  preview.setFile(path);
  QTRY_VERIFY_WITH_TIMEOUT(!preview.loading(), generous_ms);
  QCoreApplication::processEvents();
}

// The model gives each column a header of two lines, the name and the guessed type, such as
// "day\ndate".
QStringList header_labels(const QTableView* table) {
  QStringList labels;
  for (int c = 0; c < table->model()->columnCount(); ++c) {
    labels << table->model()->headerData(c, Qt::Horizontal).toString();
  }
  return labels;
}

int rows(const QTableView* table) { return table->model()->rowCount(); }

// An index outside the table has no data and reads as an empty string, just like an empty cell.
// Row counts are therefore checked apart from this.
QString cell(const QTableView* table, int row, int column) {
  return table->model()->index(row, column).data().toString();
}

// Where no scroll area of `panel` scrolls sideways: its fields are whole.
bool nothing_cut(QWidget* panel) {
  // Looks for two signs of a cut field: a sideways scroll bar on screen, and contents squeezed
  // below their minimum width, which can happen without a bar. Areas on hidden pages are skipped,
  // because their sizes mean nothing until they are shown.
  for (QScrollArea* scroll : panel->findChildren<QScrollArea*>()) {
    if (!scroll->isVisible() || scroll->widget() == nullptr) continue;
    if (scroll->horizontalScrollBar()->isVisible()) return false;
    if (scroll->widget()->width() < scroll->widget()->minimumSizeHint().width()) return false;
  }
  return true;
}

// moveSplitter is how a drag of the handle ends.
class DraggedSplitter : public PreviewSplitter {
 public:
  using PreviewSplitter::PreviewSplitter;
  // moveSplitter() is protected in QSplitter, hence the subclass. Unlike setSizes() it emits
  // splitterMoved, as a real drag does. Index 1 is the handle between the first and the second
  // widget.
  void drag_to(int position) { moveSplitter(position, 1); }
};

}  // namespace

class DataPreviewTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void csvTableWithTypesAndAPlotOfTwoNumericColumns() {
    testing::TempFolder folder;
    // The quoted "a, north" holds a comma that must not split the cell, and the NA in the last
    // column must not turn a column of numbers into text.
    folder.write("r.csv", "day,site,t,v\n2024-01-01,\"a, north\",1,2.5\n2024-01-02,b,2,NA\n2024-01-03,c,3,7\n");
    DataPreview preview;
    preview.resize(600, 500);
    show(preview, folder.file("r.csv"));
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::table_page));
    QCOMPARE(header_labels(preview.table()), (QStringList{"day\ndate", "site\ntext", "t\ninteger", "v\nnumber"}));
    QCOMPARE(rows(preview.table()), 3);
    QCOMPARE(cell(preview.table(), 0, 1), QString("a, north"));
    QVERIFY2(preview.header()->text().contains("4 columns, first 3 rows (all)"), qPrintable(preview.header()->text()));
    // Against the dates first; the numeric columns are offered, and a missing value is left out.
    QCOMPARE(preview.xColumn()->currentText(), QString("day"));
    QCOMPARE(preview.plot()->xKind(), AxisKind::date_time);
    QCOMPARE(preview.yColumn()->currentText(), QString("t"));
    // The second row has NA for v, so of (1, 2.5), (2, NA) and (3, 7) only the first and the last
    // are drawn.
    preview.xColumn()->setCurrentIndex(preview.xColumn()->findText("t"));
    preview.yColumn()->setCurrentIndex(preview.yColumn()->findText("v"));
    QCOMPARE(preview.plot()->points(), (std::vector<QPointF>{{1, 2.5}, {3, 7}}));
    // Row numbers count from 1 and include the row left out, so the last point stays at 3 and does
    // not move up to 2.
    preview.xColumn()->setCurrentIndex(preview.xColumn()->findText("row number"));
    QCOMPARE(preview.plot()->points(), (std::vector<QPointF>{{1, 2.5}, {3, 7}}));
    preview.plotStyle()->setCurrentIndex(1);
    QCOMPARE(preview.plot()->style(), PlotWidget::Style::line);
    // grab() paints the widget into a picture, so the drawing code of the line style runs even
    // though the window is never shown.
    QVERIFY(!preview.plot()->grab().isNull());

    // A short row leaves its last cells empty.
    folder.write("r.tsv", "a\tb\n1\tx\n2\n");
    // The same preview is used again, so nothing of the CSV file may remain. The empty cell in
    // column b does not change its type, which rests on the "x".
    show(preview, folder.file("r.tsv"));
    QCOMPARE(header_labels(preview.table()), (QStringList{"a\ninteger", "b\ntext"}));
    QCOMPARE(cell(preview.table(), 1, 0), QString("2"));
    QCOMPARE(cell(preview.table(), 1, 1), QString());
  }

  void imagesJsonMarkdownBinaryAndMissingFiles() {
    testing::TempFolder folder;
    // The sides differ, so a swapped width and height would be noticed.
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(folder.file("red.png")));
    QVERIFY(red.save(folder.file("red.jpg")));
    folder.write("c.svg",
                 "<svg xmlns=\"http:/"
                 "/www.w3.org/2000/svg\" width=\"30\" height=\"10\">"
                 "<rect width=\"30\" height=\"10\"/></svg>");
    folder.write("d.json", R"({"name": "run", "values": [1, 2, {"deep": true}], "none": null})");
    // The text stops in the middle of the object. JSON that can't be parsed is shown as plain text
    // instead of an error.
    folder.write("broken.json", R"({"name": )");
    folder.write("n.md", "# Notes\n\nSome *words*.\n");
    folder.write("plain.txt", "just text\n");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. The four escaped bytes and "png?" make 8.
    folder.write("blob.bin", QByteArray("\x00\x01\x02\x03png?", 8));
    DataPreview preview;

    for (const char* name : {"red.png", "red.jpg"}) {
      show(preview, folder.file(name));
      QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::image_page));
      QCOMPARE(preview.image()->imageSize(), QSize(40, 20));
    }
    show(preview, folder.file("c.svg"));
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::image_page));
    // The size comes from the width and height written in the SVG element.
    QCOMPARE(preview.image()->imageSize(), QSize(30, 10));

    show(preview, folder.file("d.json"));
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::json_page));
    // The file has one top item for the whole document. Column 0 of an item holds the key and
    // column 1 the value or a summary, such as "[3]" for a list of three.
    QTreeWidgetItem* top = preview.json()->topLevelItem(0);
    QCOMPARE(top->childCount(), 3);
    QCOMPARE(top->child(0)->text(0), QString("name"));
    QCOMPARE(top->child(0)->text(1), QString("\"run\""));
    // Keys in sorted order (Qt's JSON objects keep no other).
    QCOMPARE(top->child(1)->text(0), QString("none"));
    QCOMPARE(top->child(1)->text(1), QString("null"));
    QCOMPARE(top->child(2)->text(1), QString("[3]"));
    // Follows the nesting: the third key is "values", its third item is the object, and the first
    // child of that is "deep".
    QCOMPARE(top->child(2)->child(2)->child(0)->text(1), QString("true"));

    show(preview, folder.file("broken.json"));
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::text_page));
    QCOMPARE(preview.text()->toPlainText(), QString(R"({"name": )"));

    show(preview, folder.file("n.md"));
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::markdown_page));
    // Only Markdown that was really rendered has a heading element. The plain text below confirms
    // that the "#" is gone.
    QVERIFY(preview.markdown()->toHtml().contains("<h1"));
    QCOMPARE(preview.markdown()->toPlainText().section('\n', 0, 0), QString("Notes"));

    show(preview, folder.file("plain.txt"));
    QCOMPARE(preview.text()->toPlainText(), QString("just text\n"));

    show(preview, folder.file("blob.bin"));
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::notice_page));
    QVERIFY2(preview.notice()->text().startsWith("Binary data: no preview"), qPrintable(preview.notice()->text()));

    show(preview, folder.file("gone.csv"));
    QVERIFY2(preview.notice()->text().startsWith("The data file does not exist: "),
             qPrintable(preview.notice()->text()));
    QFile::setPermissions(folder.file("plain.txt"), QFileDevice::Permissions());
    // A privileged user can open the file in spite of its permissions. In that case the refusal
    // can't be provoked, so the check is left out.
    if (!QFile(folder.file("plain.txt")).open(QIODevice::ReadOnly)) {
      show(preview, folder.file("plain.txt"));
      QVERIFY2(preview.notice()->text().startsWith("Cannot read the data file "), qPrintable(preview.notice()->text()));
    }
  }

  void hugeFileShowsItsFirstRowsFromItsFirstPartOnly() {
    testing::TempFolder folder;
    QFile file(folder.file("huge.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("i,x,y\n");
    QByteArray block;
    // One block holds 20000 rows and is written 150 times below, which makes 3 million rows
    // without building them all in memory.
    for (int i = 0; i < 20000; ++i) block += QByteArray::number(i) + ",0.5," + QByteArray::number(i * 2) + "\n";
    // About 40 MB; a multi-byte character is cut at the cap's edge on the way.
    for (int i = 0; i < 150; ++i) file.write(block);
    file.close();
    PreviewLimits limits;
    // The 50 rows shown need less than 1 KB, since rows such as "49,0.5,98" take about 10 bytes.
    // The row limit therefore ends the table long before the byte cap.
    limits.byte_cap = 64 * 1024;
    limits.max_rows = 50;
    // Calls the reader directly, without a window, so its limits are tested apart from the
    // widgets.
    const PreviewContent content = read_preview(folder.file("huge.csv"), limits);
    QCOMPARE(content.kind, PreviewContent::Kind::table);
    QCOMPARE(content.table.rows.size(), std::size_t(50));
    QVERIFY(content.table.truncated);
    // The reported size is that of the file on disk, not of the part that was read.
    QCOMPARE(content.size, QFileInfo(folder.file("huge.csv")).size());

    // Rows longer than a read block: read on until the rows shown are whole.
    QFile wide(folder.file("wide.csv"));
    QVERIFY(wide.open(QIODevice::WriteOnly));
    // Each row takes 2 + 3000 + 1 = 3003 bytes, so 50 rows need about 150 KB. That is more than
    // the cap of 64 KB used above.
    const QByteArray long_row = "1," + QByteArray(3000, 'w') + "\n";
    wide.write("n,text\n");
    for (int i = 0; i < 60; ++i) wide.write(long_row);
    wide.close();
    // At 1 MB the cap is larger than the whole file of about 180 KB, so only the row limit can cut
    // the table here.
    limits.byte_cap = 1024 * 1024;
    const PreviewContent long_rows = read_preview(folder.file("wide.csv"), limits);
    QCOMPARE(long_rows.table.rows.size(), std::size_t(50));
    // The last row shown must be complete, with all of its 3000 letters.
    QCOMPARE(long_rows.table.rows.back(), (QStringList{"1", QString(3000, 'w')}));
    QVERIFY(long_rows.table.truncated);

    limits.byte_cap = 64 * 1024;
    DataPreview preview(nullptr, limits);
    show(preview, folder.file("huge.csv"));
    QCOMPARE(rows(preview.table()), 50);
    // Without "(all)" the user can tell that the file goes on after these rows.
    QVERIFY2(preview.header()->text().contains("first 50 rows") && !preview.header()->text().contains("(all)"),
             qPrintable(preview.header()->text()));
  }

  void namedPipesAndDevicesAreNeverOpened() {
    testing::TempFolder folder;
    // A pipe without a writer blocks whoever opens it for reading. An attempt to open it would
    // therefore show as a hang, not as a wrong text.
    QVERIFY(::mkfifo(QFile::encodeName(folder.file("pipe.csv")).constData(), 0600) == 0);
    // The link and its target have different endings, so neither name can tell what the file is:
    // the kind must come from the file system.
    QVERIFY(QFile::link(folder.file("pipe.csv"), folder.file("link.txt")));
    QDir().mkpath(folder.file("folder.txt"));
    struct Case {
      QString path;
      QString what;
    };
    const std::vector<Case> cases = {
        {folder.file("pipe.csv"), "a named pipe"},
        {folder.file("link.txt"), "a named pipe"},  // followed to what it names
        {folder.file("folder.txt"), "a folder"},
        {"/dev/null", "a character device"},
    };
    DataPreview preview;
    // More reads than the previews' threads: none waits on a pipe.
    for (int round = 0; round < 3; ++round) {
      for (const Case& c : cases) {
        // Leaves out a device that the machine does not have.
        if (!QFileInfo::exists(c.path)) continue;
        const QString expected = "The data file " + c.path + " is " + c.what + ", not a regular file: not shown.";
        // The reader runs here on the test's own thread, and then once more behind the window.
        // Both must give the same words.
        QCOMPARE(read_preview(c.path).notice, expected);
        show(preview, c.path);
        QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::notice_page));
        QCOMPARE(preview.notice()->text(), expected);
      }
    }
  }

  void hostileFilesGiveTheWindowBoundedContent() {
    testing::TempFolder folder;
    // These are the default limits. The file sizes below are computed from them, so most of the
    // test follows when a limit changes.
    const PreviewLimits limits;
    // One line of 1 MB and more: its first megabyte, the line cut and marked.
    folder.write("line.txt", QByteArray(limits.byte_cap + 1000, 'x'));
    // Nested past the JSON reader's depth: text, cut as any text.
    folder.write("deep.json", QByteArray(limits.byte_cap, '[') + QByteArray(limits.byte_cap, ']'));
    // Half a million values: a tree of a few thousand rows at most.
    QByteArray zeros = "[0";
    // Starts at 1 because the first zero is already in the text. That makes exactly 500000 values,
    // the number the top row must show later.
    for (int i = 1; i < 500000; ++i) zeros += ",0";
    folder.write("zeros.json", zeros + "]");
    QByteArray nested = "{";
    // Writes 300 keys with a list of 300 values each: 299 times "1," and a last "1". That is 90000
    // values spread over many branches, while zeros.json has all of its values in one.
    for (int i = 0; i < 300; ++i)
      nested += "\"k" + QByteArray::number(i) + "\": [" + QByteArray("1,").repeated(299) + "1],";
    // Removes the comma after the last key, which JSON does not allow. With it, the file would end
    // up on the text page.
    nested.chop(1);
    folder.write("nested.json", nested + "}");
    // A paragraph too long to lay out at once, and many lines.
    folder.write("brackets.md", QByteArray(200 * 1024, '['));
    // Twice as many lines as are shown, each only two bytes long, so the line limit is tested and
    // not the length of a line.
    folder.write("lines.txt", QByteArray("a\n").repeated(limits.max_lines * 2));
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8000" height="4000">)";
    for (int i = 0; i < 20000; ++i)
      svg += "<rect x=\"" + QByteArray::number(i % 8000) + "\" y=\"0\" width=\"1\" height=\"9\"/>";
    folder.write("rects.svg", svg + "</svg>");
    // The header has 1000 + 1 = 1001 columns. The only data row is a single cell of half the byte
    // cap, so one file tests both the number of columns and the length of a cell.
    folder.write("wide.csv", QByteArray("c,").repeated(1000) + "c\n" + QByteArray(limits.byte_cap / 2, 'v') + "\n");

    // The longest line the text view is given.
    const auto longest_line = [](const QString& text) {
      qsizetype longest = 0;
      for (const QStringView line : QStringView(text).split(u'\n')) longest = std::max(longest, line.size());
      return longest;
    };
    // The limit applies to the characters kept from the file, and the words that say how many were
    // cut come on top.
    const qsizetype line_bound = limits.max_line + 64;  // the line and its marker

    DataPreview preview;
    preview.resize(600, 500);
    // Three kinds of file end on the text page here: plain text, JSON nested too deep and Markdown
    // too long to format. Each is one huge line, so the same cut must apply to all.
    for (const char* name : {"line.txt", "deep.json", "brackets.md"}) {
      show(preview, folder.file(name));
      const PreviewContent& content = preview.content();
      QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::text_page));
      QVERIFY2(content.text.size() <= limits.byte_cap, name);
      QVERIFY2(longest_line(preview.text()->toPlainText()) <= line_bound, name);
      QVERIFY2(preview.text()->toPlainText().contains(" more characters on this line)"), name);
      QVERIFY2(preview.header()->text().contains("1 long line cut"), qPrintable(preview.header()->text()));
    }
    // The preview still shows brackets.md, the last file of the loop, which is Markdown and has to
    // say why it is not formatted.
    QVERIFY2(preview.header()->text().contains("shown as text: too large to format"),
             qPrintable(preview.header()->text()));
    // Shown a second time because the loop has moved on, and the header of this file names a
    // reason of its own.
    show(preview, folder.file("deep.json"));
    QVERIFY2(preview.header()->text().contains("first part shown, shown as text: "),
             qPrintable(preview.header()->text()));

    show(preview, folder.file("lines.txt"));
    // A text document counts a block for each line and one more after a final newline: "a\na\n"
    // has 3 blocks.
    QCOMPARE(preview.text()->document()->blockCount(), limits.max_lines + 1);
    QVERIFY(preview.header()->text().contains("first part shown"));

    // Tree rows: at most the budget, the rest said in a row of its own.
    struct JsonCase {
      const char* name;
      QString first_summary;
    };
    // Both texts assume 200 children shown per item: 500000 - 200 = 499800 and 300 - 200 = 100.
    // They are written out, so they must change together with json_children.
    for (const JsonCase& c :
         {JsonCase{"zeros.json", "\u2026 and 499800 more"}, JsonCase{"nested.json", "\u2026 and 100 more"}}) {
      show(preview, folder.file(c.name));
      QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::json_page));
      const PreviewJson& json = preview.content().json;
      // A few rows beyond the budget are allowed, but the bound stays far below the number of
      // values in either file.
      QVERIFY2(json.nodes.size() <= std::size_t(limits.json_nodes + 16), c.name);
      QTreeWidgetItem* top = preview.json()->topLevelItem(0);
      qsizetype items = 0;
      // The iterator walks through all levels of the tree, so nested rows are counted as well.
      for (QTreeWidgetItemIterator it(preview.json()); *it; ++it) ++items;
      QCOMPARE(items, qsizetype(json.nodes.size()) + 1);
      QTreeWidgetItem* last = top->child(top->childCount() - 1);
      if (QByteArray(c.name) == "zeros.json") {
        QCOMPARE(top->text(1), QString("[500000]"));
        // The children up to the limit, and one more row that tells how many are left out.
        QCOMPARE(top->childCount(), limits.json_children + 1);
        QCOMPARE(last->text(1), c.first_summary);
      } else {
        // Each array shows its first rows; the budget ends inside the tenth.
        QCOMPARE(top->child(0)->text(1), QString("[300]"));
        // Children count from 0, so the index json_children is the row right after the last value
        // shown, which is the summary.
        QCOMPARE(top->child(0)->child(limits.json_children)->text(1), c.first_summary);
        // The count includes the summary row itself, so childCount() - 1 keys are shown. With 11
        // children that is 10 keys, and 300 - 11 + 1 = 290 more.
        QCOMPARE(last->text(1), QString("\u2026 and %1 more").arg(300 - top->childCount() + 1));
      }
      QVERIFY2(preview.header()->text().contains(QString(", %1 values not shown").arg(json.left_out)),
               qPrintable(preview.header()->text()));
    }

    // Markdown: a table too large to lay out at once shows as text, a small one
    // formatted; an image it names is never fetched (this one is a pipe).
    const QByteArray row = "| 1 | two | 3.5 |\n";
    // Each row has three cells, so this table has three times the allowed number. The small one
    // below has a sixth as many rows and so about half of it.
    folder.write("big-table.md", "| a | b | c |\n|---|---|---|\n" + row.repeated(limits.markdown_cells));
    folder.write("small-table.md", "| a | b | c |\n|---|---|---|\n" + row.repeated(limits.markdown_cells / 6));
    QVERIFY(::mkfifo(QFile::encodeName(folder.file("picture.png")).constData(), 0600) == 0);
    // The path is turned into an encoded URL, so characters that mean something in Markdown or
    // HTML can't break the link.
    const QByteArray picture = QUrl::fromLocalFile(folder.file("picture.png")).toEncoded();
    // The picture is named twice, once in Markdown and once as an HTML tag, since either could
    // make the view load it.
    folder.write("picture.md", "# Picture\n\n![a picture](" + picture + ")\n\n<img src=\"" + picture + "\">\n");
    show(preview, folder.file("big-table.md"));
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::text_page));
    QVERIFY(preview.text()->toPlainText().startsWith("| a | b | c |\n"));
    for (const char* name : {"small-table.md", "picture.md"}) {
      show(preview, folder.file(name));
      QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::markdown_page));
      // Pictures are asked for when the text is laid out and painted, so the page is really shown
      // and grabbed. If the pipe were opened on the way, the test would hang.
      preview.show();
      QVERIFY(QTest::qWaitForWindowExposed(&preview));
      QVERIFY(!preview.grab().isNull());
      preview.hide();
    }

    // An SVG rendered off the window's thread, no larger than the bound.
    show(preview, folder.file("rects.svg"));
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::image_page));
    // imageSize() tells what the file declares and pictureSize() what was rendered. The file is
    // twice as wide as high, so the longer side meets the limit and the other gets half of it.
    QCOMPARE(preview.image()->imageSize(), QSize(8000, 4000));
    QCOMPARE(preview.image()->pictureSize(), QSize(limits.max_image_side, limits.max_image_side / 2));
    QVERIFY(preview.header()->text().contains("8000 x 4000"));
    QVERIFY(!preview.grab().isNull());

    // A table keeps its first columns and cuts a long cell.
    show(preview, folder.file("wide.csv"));
    QCOMPARE(preview.pages()->currentIndex(), int(DataPreview::table_page));
    QCOMPARE(preview.table()->model()->columnCount(), limits.max_columns);
    // The cell comes to max_line characters and one more, although the file holds byte_cap / 2 of
    // them.
    QCOMPARE(cell(preview.table(), 0, 0).size(), limits.max_line + 1);
    QVERIFY2(preview.header()->text().contains("(of 1001 columns)"), qPrintable(preview.header()->text()));
  }

  void splittingAndTypeGuesses() {
    struct Case {
      QString text;
      // Says that the text was cut off somewhere, so its last line may be only half there. An
      // unfinished line is then dropped, while without the flag it counts as a row.
      bool cut;
      std::vector<QStringList> rows;
    };
    const std::vector<Case> cases = {
        {"a,b\n1,2\n", false, {{"a", "b"}, {"1", "2"}}},
        {"a,b\r\n1,2", false, {{"a", "b"}, {"1", "2"}}},
        {"a,b\n1,2", true, {{"a", "b"}}},  // a last line that may be incomplete
        {"\"x,\"\"y\"\"\",z\n", false, {{"x,\"y\"", "z"}}},
        {"\"two\nlines\",z\n", false, {{"two\nlines", "z"}}},
        {"a,,\n\n", false, {{"a", "", ""}}},
    };
    // The cases cover both line endings, a doubled quote that stands for one, a line break inside
    // quotes, and a blank line that gives no row. Commas at the end of a line still give empty
    // cells.
    for (const auto& c : cases) QCOMPARE(split_delimited(c.text, ',', c.cut), c.rows);
    // Each column tests one guess over two rows. 2024-02-30 is no day of the calendar, so its
    // column is text. A date with a time still counts as a date, and a single "x" makes a column
    // text although the other value is a number.
    const std::vector<QStringList> rows = {{"1", "1.5", "2024-02-30", "2024-02-03", "", "x"},
                                           {"-2", "1e3", "2024-01-01", "2024-02-04T10:00", "", "1"}};
    const std::vector<ColumnType> types = {ColumnType::integer, ColumnType::number, ColumnType::text,
                                           ColumnType::date,    ColumnType::empty,  ColumnType::text};
    for (int c = 0; c < int(types.size()); ++c) QCOMPARE(guess_column_type(rows, c), types[c]);
    // The length of 5 keeps the zero byte in the data, and that byte is what makes it binary.
    QVERIFY(looks_binary(QByteArray("ab\0cd", 5)));
    // The accented letter is two bytes above 127 in UTF-8, which must not count as binary.
    QVERIFY(!looks_binary(QByteArray("caf\xc3\xa9 ok")));
  }

  void assetSelectedInTheFileTreeShowsItsDataFile() {
    testing::TempFolder folder;
    folder.write("p/_container.json", R"({"name": "p"})");
    // A path with "root:" starts at the project folder, so this names p/data/r.csv and not a file
    // inside p/a.
    folder.write("p/a/_asset.json", R"({"name": "a", "file": "root:/data/r.csv"})");
    folder.write("p/data/r.csv", "t,v\n1,2\n");
    folder.write("p/b/_asset.json", R"({"name": "b"})");
    QMainWindow main;
    auto* window = new DorvDesktopInterface(&main, "resources/base", false, {}, folder.file("p"));
    // The project is read in the background. Selecting a path before the read has ended would find
    // no Asset to show.
    testing::wait_until_read(*window->project()->document());
    main.setCentralWidget(window);
    DataPreview* preview = window->dataPreview();
    QVERIFY(preview != nullptr);
    window->fileTree()->selectPath(folder.file("p/a"));
    // Waits for the right path first: loading() alone could still be false from before the
    // selection.
    QTRY_COMPARE_WITH_TIMEOUT(preview->file(), QDir::cleanPath(folder.file("p/data/r.csv")), generous_ms);
    QTRY_VERIFY_WITH_TIMEOUT(!preview->loading(), generous_ms);
    QTRY_COMPARE(preview->pages()->currentIndex(), int(DataPreview::table_page));
    QCOMPARE(rows(preview->table()), 1);
    window->fileTree()->selectPath(folder.file("p/b"));
    // An Asset without a file gets a message of its own, and the table of the Asset before must
    // go.
    QTRY_COMPARE(preview->notice()->text(), QString("The Asset names no data file."));
    window->fileTree()->selectPath(folder.file("p"));
    // A Container has no data file, so selecting one empties the preview.
    QTRY_COMPARE(preview->file(), QString());
  }

  void editorFieldsStayWholeBesideOrAboveThePreview() {
    testing::TempFolder folder;
    folder.write("p/_container.json", R"({"name": "p"})");
    // A name without "root:" is looked up in the folder of the Asset, here p/a.
    folder.write("p/a/_asset.json", R"({"name": "a", "file": "r.csv", "type": "raw", "metadata": {"logger": "L-07"}})");
    folder.write("p/a/r.csv", "t,v\n1,2\n");
    QMainWindow main;
    auto* window = new DorvDesktopInterface(&main, "resources/base", false, {}, folder.file("p"));
    testing::wait_until_read(*window->project()->document());
    main.setCentralWidget(window);
    window->tabs()->setCurrentIndex(1);
    main.show();
    window->fileTree()->selectPath(folder.file("p/a"));
    // The editor has to be on its Asset page first, because the width its fields need depends on
    // what it shows.
    QTRY_COMPARE(window->propertiesEditor()->pages()->currentIndex(), int(DorvPropertiesEditor::asset_page));
    auto* splitter = window->findChild<PreviewSplitter*>("editor_preview");
    QVERIFY(splitter != nullptr);
    struct Case {
      QSize window;
      bool below;
    };
    // The narrow size comes twice, so the preview must go below, then beside, and then back below.
    for (const Case& c : {Case{{1000, 600}, true}, Case{{1800, 800}, false}, Case{{1000, 600}, true}}) {
      main.resize(c.window);
      QTRY_COMPARE(splitter->previewBelow(), c.below);
      // Gives the layouts a moment to settle after the move, before sizes are measured.
      QTest::qWait(50);
      QVERIFY2(nothing_cut(window->propertiesEditor()), qPrintable(QString::number(c.window.width())));
      const QSize preview = window->dataPreview()->size();
      // The preview needs room as well: height is what it could lose below the editor, and width
      // beside it.
      QVERIFY2(c.below ? preview.height() >= 150 : preview.width() >= PreviewSplitter::preview_min_width,
               qPrintable(QStringLiteral("%1 x %2").arg(preview.width()).arg(preview.height())));
    }
  }

  void splitterSizesAreRememberedPerArrangement() {
    struct Case {
      int width;
      Qt::Orientation orientation;
    };
    // A panel needing 300 px: beside a preview in 1000 px, above it in 500.
    const std::vector<Case> cases = {{1000, Qt::Horizontal}, {500, Qt::Vertical}};
    for (const Case& c : cases) {
      // Forgets the sizes of the case before, so that each arrangement starts from its defaults.
      QSettings().remove("test/sizes");
      auto show = [&](DraggedSplitter& splitter) {
        // The needed width comes from a function, here a fixed 300. It is set before the first
        // resize, because the splitter uses it to choose between beside and below.
        splitter.setPanelWidth([] { return 300; });
        splitter.resize(c.width, 400);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
      };
      DraggedSplitter first(new QWidget, new QWidget, "test/sizes");
      show(first);
      QCOMPARE(first.orientation(), c.orientation);
      const QList<int> defaults = first.sizes();
      const int total = defaults[0] + defaults[1];
      QCOMPARE(defaults, default_preview_sizes(c.orientation, total, 300, PreviewSplitter::preview_min_width));
      // Moves the handle by 40 px, so the sizes differ from the defaults and can be recognised
      // later.
      first.drag_to(defaults[0] + 40);
      const QList<int> dragged = first.sizes();
      QVERIFY(dragged != defaults);
      // The first splitter still exists at this point, so the sizes must be stored when the drag
      // happens, not when the splitter is destroyed.
      DraggedSplitter second(new QWidget, new QWidget, "test/sizes");
      show(second);
      QCOMPARE(second.sizes(), dragged);
    }
    // A panel growing past the room beside the preview puts it below, without any resize.
    auto* panel = new QWidget;
    auto* wide = new QWidget(panel);
    auto* layout = new QHBoxLayout(panel);
    layout->addWidget(wide);
    // With this child shown, the panel needs at least 800 of the 1000 px, which leaves too little
    // beside it. While hidden, the child takes no room in the layout.
    wide->setMinimumWidth(800);
    wide->hide();
    PreviewSplitter splitter(panel, new QWidget, "test/growing");
    splitter.resize(1000, 400);
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    QVERIFY(!splitter.previewBelow());
    // Nothing is resized from outside. Only the minimum width of the panel changes, and the
    // splitter has to notice that by itself.
    wide->show();
    QTRY_VERIFY(splitter.previewBelow());
    wide->hide();
    QTRY_VERIFY(!splitter.previewBelow());

    // Beside: the panel gets its width, the preview the rest up to two fifths.
    QCOMPARE(default_preview_sizes(Qt::Horizontal, 1000, 300, 320), (QList<int>{600, 400}));
    // Here the panel needs 650, more than three fifths, so the preview gets only the 350 left
    // over.
    QCOMPARE(default_preview_sizes(Qt::Horizontal, 1000, 650, 320), (QList<int>{650, 350}));
    // Above each other, the height is split three to two. The needed width of 600 has no effect on
    // it.
    QCOMPARE(default_preview_sizes(Qt::Vertical, 500, 600, 320), (QList<int>{300, 200}));
  }

  void assetLabelInTheProjectTabShowsItsData() {
    testing::TempFolder folder;
    folder.write("p/_container.json", R"({"name": "p"})");
    folder.write("p/c/_container.json", R"({"name": "c"})");
    folder.write("p/c/x/_asset.json", R"({"name": "x", "file": "x.csv"})");
    folder.write("p/c/x/x.csv", "t,v\n1,2\n3,4\n");
    folder.write("p/c/y/_asset.json", R"({"name": "y", "file": "y.json"})");
    folder.write("p/c/y/y.json", R"({"k": 1})");
    QMainWindow main;
    auto* window = new DorvDesktopInterface(&main, "resources/base", false, {}, folder.file("p"));
    testing::wait_until_read(*window->project()->document());
    main.setCentralWidget(window);
    main.resize(1200, 700);
    main.show();
    // The Project tab lists Assets only when its preview box is set to them, so without this there
    // are no labels to click.
    window->project()->previewBox()->setCurrentType(dorv::controller::ContainerFields::assets);
    AssetPreviewPane* pane = window->assetPreview();
    QVERIFY(pane != nullptr && !pane->isVisible());
    const QString container = window->project()->tree()->root_path() + "/c";
    // Looks the label up anew on each call, since its widget may be created later or replaced. It
    // returns null as long as the node or the Asset is not there, which lets the wait below repeat
    // the call.
    auto label = [&](const QString& name) -> QLabel* {
      const NodeState* state = window->project()->document()->state(container);
      auto* node = state ? qobject_cast<ContainerNode*>(state->widget.data()) : nullptr;
      if (node == nullptr || !node->assetStates().count(container + "/" + name)) return nullptr;
      return node->assetStates().at(container + "/" + name).widget;
    };
    QTRY_VERIFY_WITH_TIMEOUT(label("x") != nullptr && label("x")->isVisible(), generous_ms);

    QTest::mouseClick(label("x"), Qt::LeftButton);
    QTRY_VERIFY(pane->isVisible());
    QTRY_COMPARE(pane->preview()->pages()->currentIndex(), int(DataPreview::table_page));
    QCOMPARE(rows(pane->preview()->table()), 2);
    // Row 1 is the second data row, "3,4", and column 1 is v.
    QCOMPARE(cell(pane->preview()->table(), 1, 1), QString("4"));

    // A second Asset added to the selection shows; deselecting it goes back to the first.
    QTest::mouseClick(label("y"), Qt::LeftButton, Qt::ControlModifier);
    QTRY_COMPARE(pane->preview()->pages()->currentIndex(), int(DataPreview::json_page));
    // A click with Ctrl toggles: the first one added y to the selection, and this one takes it out
    // and leaves x.
    QTest::mouseClick(label("y"), Qt::LeftButton, Qt::ControlModifier);
    QTRY_COMPARE(pane->asset(), container + "/x");
    QTRY_COMPARE(pane->preview()->pages()->currentIndex(), int(DataPreview::table_page));

    // Hidden until the next Asset is selected; gone with the selection.
    pane->hideButton()->click();
    QVERIFY(!pane->isVisible());
    QTest::mouseClick(label("x"), Qt::LeftButton);  // the only one selected: clears
    QTRY_COMPARE(pane->asset(), QString());
    // Selecting the Asset again brings the pane back, so the hide button does not switch it off
    // for good.
    QTest::mouseClick(label("x"), Qt::LeftButton);
    QTRY_VERIFY(pane->isVisible());
    QTRY_COMPARE(rows(pane->preview()->table()), 2);
    // This time the pane is hidden by the empty selection and not by its button.
    QTest::mouseClick(label("x"), Qt::LeftButton);
    QTRY_VERIFY(!pane->isVisible());
  }
};

QTEST_MAIN(DataPreviewTest)
#include "data_preview_test.moc"

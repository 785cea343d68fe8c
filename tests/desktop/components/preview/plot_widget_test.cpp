// The data preview's plot in its window: columns chosen (a date axis, more
// y columns with a legend), the wheel zooming, a drag panning and a
// double-click showing everything again, Save Image writing a PNG and an SVG
// file, and a long file plotted from every row with a bounded drawing.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "desktop/components/preview/data_preview.hpp"
#include "desktop/components/preview/plot_widget.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

namespace {

constexpr int generous_ms = 30000;

void show(DataPreview& preview, const QString& path) {
  preview.setFile(path);
  QTRY_VERIFY_WITH_TIMEOUT(!preview.loading(), generous_ms);
  QCoreApplication::processEvents();
}

QAction* more_y(DataPreview& preview, const QString& name) {
  for (QAction* action : preview.moreYColumns()->menu()->actions()) {
    if (action->text() == name) return action;
  }
  return nullptr;
}

void wheel(QWidget* widget, QPoint at, int clicks) {
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * clicks), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(widget, &event);
}

void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, widget->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &event);
}

double width(const PlotRange& r) { return r.x1 - r.x0; }

}  // namespace

class PlotWidgetTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void cleanup() { set_save_image_chooser({}); }

  void columnsDateAxisAndMoreYWithALegend() {
    testing::TempFolder folder;
    folder.write("w.csv",
                 "when,clock,temp,hum,site\n2026-06-01T10:00,10:00,12.5,80,n\n2026-06-01T11:00,11:00,14,75,s\n"
                 "2026-06-01T12:00,12:00,15.5,NA,n\n");
    DataPreview preview;
    preview.resize(900, 600);
    preview.show();
    show(preview, folder.file("w.csv"));
    // Dates and times are axes, text is not; only numbers are y columns.
    QCOMPARE(preview.xColumn()->count(), 5);  // row number, when, clock, temp, hum
    QCOMPARE(preview.yColumn()->count(), 2);
    QCOMPARE(preview.xColumn()->currentText(), QString("when"));
    QCOMPARE(preview.plot()->xKind(), AxisKind::date_time);
    QCOMPARE(preview.plot()->series().size(), std::size_t(1));
    QCOMPARE(preview.plot()->points().front(), QPointF(1780308000, 12.5));
    QVERIFY(preview.plotNote()->text().contains("All 3 rows"));
    // A second y column, with a missing value left out.
    more_y(preview, "hum")->setChecked(true);
    QCOMPARE(preview.plot()->series().size(), std::size_t(2));
    QCOMPARE(preview.plot()->series()[1].name, QString("hum"));
    QCOMPARE(preview.plot()->series()[1].points.size(), std::size_t(2));
    // The first y chosen again among the extras counts once.
    more_y(preview, "temp")->setChecked(true);
    QCOMPARE(preview.plot()->series().size(), std::size_t(2));
    more_y(preview, "hum")->setChecked(false);
    QCOMPARE(preview.plot()->series().size(), std::size_t(1));
    // A time-of-day axis.
    preview.xColumn()->setCurrentIndex(preview.xColumn()->findText("clock"));
    QCOMPARE(preview.plot()->xKind(), AxisKind::time_of_day);
    QCOMPARE(preview.plot()->points().back(), QPointF(43200, 15.5));
    QVERIFY(!preview.plot()->grab().isNull());
  }

  void wheelZoomsDragPansDoubleClickResets() {
    PlotWidget plot;
    plot.resize(500, 300);
    plot.show();
    std::vector<QPointF> points;
    for (int i = 0; i <= 100; ++i) points.emplace_back(i, i % 7);
    plot.setData(points, "x", "y");
    const PlotRange all = plot.visibleRange();
    QCOMPARE(all.x0, 0.0);
    QCOMPARE(all.x1, 100.0);
    const QPoint middle(plot.width() / 2, plot.height() / 2);
    wheel(&plot, middle, 2);
    const PlotRange zoomed = plot.visibleRange();
    QVERIFY(width(zoomed) < 0.7 * width(all));
    QVERIFY(zoomed.x0 > all.x0 && zoomed.x1 < all.x1);
    // Out again past where it began.
    wheel(&plot, middle, -4);
    QVERIFY(width(plot.visibleRange()) > width(all));
    plot.setVisibleRange(zoomed);
    // A drag to the right shows what lies left of it.
    mouse(&plot, QEvent::MouseButtonPress, middle, Qt::LeftButton);
    mouse(&plot, QEvent::MouseMove, middle + QPoint(100, 0), Qt::LeftButton);
    mouse(&plot, QEvent::MouseButtonRelease, middle + QPoint(100, 0), Qt::NoButton);
    const PlotRange panned = plot.visibleRange();
    QVERIFY(panned.x0 < zoomed.x0);
    QVERIFY(qFuzzyCompare(width(panned), width(zoomed)));
    QTest::mouseDClick(&plot, Qt::LeftButton, Qt::NoModifier, middle);
    QCOMPARE(plot.visibleRange(), all);
  }

  void saveImageWritesPngAndSvg() {
    testing::TempFolder folder;
    folder.write("s.csv", "a,b\n1,2\n2,4\n3,1\n");
    DataPreview preview;
    preview.resize(800, 500);
    preview.show();
    show(preview, folder.file("s.csv"));
    QString suggested;
    QString answer = folder.file("plot.png");
    set_save_image_chooser([&](QWidget*, const QString& name) {
      suggested = name;
      return answer;
    });
    QTest::mouseClick(preview.saveImageButton(), Qt::LeftButton);
    QCOMPARE(suggested, QString("plot.png"));
    const QImage png(folder.file("plot.png"));
    QVERIFY(!png.isNull());
    QVERIFY(png.width() >= 640);
    answer = folder.file("plot.svg");
    QTest::mouseClick(preview.saveImageButton(), Qt::LeftButton);
    const QByteArray svg = folder.read("plot.svg");
    QVERIFY(svg.contains("<svg"));
    QVERIFY(svg.contains("<path") || svg.contains("<polyline"));
    // Cancelled: nothing written.
    answer.clear();
    QTest::mouseClick(preview.saveImageButton(), Qt::LeftButton);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 3);
    // A folder that cannot be written is said, not crashed on.
    answer = folder.file("missing/plot.png");
    QTest::mouseClick(preview.saveImageButton(), Qt::LeftButton);
    QVERIFY2(preview.plotNote()->text().contains("missing/plot.png"), qPrintable(preview.plotNote()->text()));
  }

  void aLongFileIsPlottedFromEveryRow() {
    testing::TempFolder folder;
    QByteArray csv = "t,v,w\n";
    constexpr int rows = 100000;
    for (int i = 0; i < rows; ++i) {
      csv += QByteArray::number(i) + ',' + QByteArray::number(i % 1000) + ',' + QByteArray::number(-i) + '\n';
    }
    folder.write("long.csv", csv);
    DataPreview preview;
    preview.resize(900, 600);
    preview.show();
    show(preview, folder.file("long.csv"));
    // The table keeps its limit; the plot has them all.
    QCOMPARE(preview.table()->model()->rowCount(), 200);
    QCOMPARE(preview.plot()->sourceRows(), qsizetype(rows));
    QCOMPARE(preview.plot()->points().size(), std::size_t(rows));
    QCOMPARE(preview.plot()->points().back(), QPointF(rows - 1, (rows - 1) % 1000));
    QVERIFY2(preview.plotNote()->text().contains("All 100000 rows"), qPrintable(preview.plotNote()->text()));
    more_y(preview, "w")->setChecked(true);
    QCOMPARE(preview.plot()->series().size(), std::size_t(2));
    // Drawn: at most two points per pixel column of each series.
    preview.plot()->grab();
    QVERIFY(preview.plot()->drawnPoints() > 0);
    QVERIFY(preview.plot()->drawnPoints() <= std::size_t(2 * 2 * preview.plot()->width()));
    // Zoomed to a tenth, the drawing is still bounded and shows only that part.
    const PlotRange all = preview.plot()->visibleRange();
    preview.plot()->setVisibleRange({0, 10, all.y0, all.y1});
    preview.plot()->grab();
    QVERIFY(preview.plot()->drawnPoints() <= 2 * 11);
  }
};

QTEST_MAIN(PlotWidgetTest)
#include "plot_widget_test.moc"

// The plot's pure parts: ISO dates and times read as seconds, ticks at round
// numbers and times, the min/max decimation, and a table file read whole.
#include <QTest>
#include <cmath>

#include "desktop/lib/plot_data.hpp"
#include "support/gui_support.hpp"

using namespace dorv::desktop;

// QTest::addColumn takes a type only if the meta-type system knows it, since each cell of a data
// table is stored as untyped data and fetched back by type.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(AxisKind)

namespace {

QStringList labels(const std::vector<Tick>& ticks) {
  QStringList out;
  for (const Tick& tick : ticks) out << tick.label;
  return out;
}

}  // namespace

// Most tests here pair a table of rows with a function that runs once per row. The tick tests
// compare labels, the decimation test checks properties of the points kept, and the last test
// reads real files under several limits.
class PlotDataTest : public QObject {
  Q_OBJECT
  testing::SettingsScope settings;

 private slots:
  void parsing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<AxisKind>("kind");
    QTest::addColumn<std::optional<double>>("value");
    const double june = 1780272000;  // 2026-06-01T00:00Z
    const std::optional<double> none;
    QTest::newRow("date") << "2026-06-01" << AxisKind::date_time << std::optional<double>(june);
    // Ten hours are 36000 seconds past midnight. A time without a zone counts as UTC: the row with
    // a Z expects the same value.
    QTest::newRow("date and minutes") << "2026-06-01T10:00" << AxisKind::date_time << std::optional(june + 36000);
    QTest::newRow("space, seconds, fraction")
        << "2026-06-01 10:00:30.5" << AxisKind::date_time << std::optional(june + 36030.5);
    QTest::newRow("Z") << "2026-06-01T10:00:00Z" << AxisKind::date_time << std::optional(june + 36000);
    // 10:00 at two hours ahead of UTC is 08:00 UTC, and 8 * 3600 = 28800.
    QTest::newRow("offset to UTC") << "2026-06-01T10:00+02:00" << AxisKind::date_time << std::optional(june + 28800);
    QTest::newRow("no such day") << "2026-02-30" << AxisKind::date_time << none;
    QTest::newRow("a date with junk after it") << "2026-06-01x" << AxisKind::date_time << none;
    // The digits could spell the first row's day, but without dashes they stay an integer.
    QTest::newRow("a number is no date") << "20260601" << AxisKind::date_time << none;
    QTest::newRow("time") << "10:00" << AxisKind::time_of_day << std::optional(36000.0);
    // Spaces around the text are ignored; the value is seconds since midnight, 36000 + 30.25.
    QTest::newRow("time with milliseconds") << " 10:00:30.250 " << AxisKind::time_of_day << std::optional(36030.25);
    QTest::newRow("hour 25") << "25:00" << AxisKind::time_of_day << none;
    QTest::newRow("a number is no time") << "1000" << AxisKind::time_of_day << none;
    QTest::newRow("number") << "-2.5e3" << AxisKind::number << std::optional(-2500.0);
    // Number parsers commonly accept "inf", but an axis has no place for it, so it counts as
    // missing.
    QTest::newRow("infinity is no value") << "inf" << AxisKind::number << none;
    QTest::newRow("text") << "north" << AxisKind::number << none;
  }
  void parsing() {
    QFETCH(QString, text);
    QFETCH(AxisKind, kind);
    QFETCH(std::optional<double>, value);
    // Comparing optionals is exact, with no tolerance for doubles, so the fractions in the rows
    // are ones binary holds exactly, such as .5 and .25.
    QCOMPARE(parse_axis_value(text, kind), value);
  }

  void numberTicks_data() {
    QTest::addColumn<double>("lo");
    QTest::addColumn<double>("hi");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("units") << 0.0 << 10.0 << 5 << QStringList{"0", "2", "4", "6", "8", "10"};
    // 9.4 / 5 is 1.88, which goes to a step of 2. Ticks are multiples of the step inside the
    // range, so 0 and 10 drop out.
    QTest::newRow("off round ends") << 0.3 << 9.7 << 5 << QStringList{"2", "4", "6", "8"};
    QTest::newRow("fives") << -12.0 << 13.0 << 5 << QStringList{"-10", "-5", "0", "5", "10"};
    QTest::newRow("decimals as the step needs") << 0.0 << 0.3 << 3 << QStringList{"0.0", "0.1", "0.2", "0.3"};
    // Steps of 0.1 up from -0.3 can land a hair below zero, which would print as "-0.0".
    QTest::newRow("no -0 from rounding") << -0.3 << 0.3 << 6
                                         << QStringList{"-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2", "0.3"};
    QTest::newRow("large values in g form") << 1e8 << 3e8 << 2 << QStringList{"1e+08", "2e+08", "3e+08"};
    // A step of 500 would leave only the tick at 0, so the finer step of 200 is expected, even
    // though it gives three ticks for a count of 2.
    QTest::newRow("two ticks at least on a narrow axis") << 0.0 << 499.0 << 2 << QStringList{"0", "200", "400"};
    // A step of 5 would leave 15 alone between the ends; a step of 2 gives three ticks.
    QTest::newRow("two ticks at least, away from zero") << 11.1 << 16.9 << 2 << QStringList{"12", "14", "16"};
    QTest::newRow("empty range") << 1.0 << 1.0 << 5 << QStringList{};
    QTest::newRow("not a number") << std::nan("") << 1.0 << 5 << QStringList{};
  }
  void numberTicks() {
    QFETCH(double, lo);
    QFETCH(double, hi);
    QFETCH(int, count);
    QFETCH(QStringList, labels);
    const std::vector<Tick> ticks = number_ticks(lo, hi, count);
    // The fetched list hides the helper of the same name, hence the leading ::.
    QCOMPARE(::labels(ticks), labels);
    // Labels are rounded and can't show a tick just past the end. In doubles 3 * 0.1 is slightly
    // more than 0.3, yet the last tick of that row may not exceed hi.
    for (const Tick& tick : ticks) QVERIFY(tick.value >= lo && tick.value <= hi);
  }

  void timeTicks_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<AxisKind>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("labels");
    // 230 minutes over 4 is 57.5, so the step is an hour and the first tick is the first full hour
    // after 09:10. Within one day the labels leave the date out.
    QTest::newRow("hours within a day") << "2026-06-01T09:10"
                                        << "2026-06-01T13:00" << AxisKind::date_time << 4
                                        << QStringList{"10:00", "11:00", "12:00", "13:00"};
    // Eight hours over 3 goes to a step of three hours, counted from midnight and not from the
    // start at 20:00, hence 21:00 first.
    QTest::newRow("hours over midnight show the day")
        << "2026-06-01T20:00"
        << "2026-06-02T04:00" << AxisKind::date_time << 3 << QStringList{"06-01 21:00", "06-02 00:00", "06-02 03:00"};
    QTest::newRow("days") << "2026-06-01"
                          << "2026-06-04" << AxisKind::date_time << 4
                          << QStringList{"2026-06-01", "2026-06-02", "2026-06-03", "2026-06-04"};
    // Second 0 of Unix time fell on a Thursday, so plain multiples of seven days would put the
    // ticks on Thursdays.
    QTest::newRow("weeks start on Monday")
        << "2026-06-01"
        << "2026-06-20" << AxisKind::date_time << 3 << QStringList{"2026-06-01", "2026-06-08", "2026-06-15"};
    // Months differ in length, so these ticks follow the calendar and not a fixed number of
    // seconds.
    QTest::newRow("quarters") << "2026-01-15"
                              << "2027-01-15" << AxisKind::date_time << 4
                              << QStringList{"2026-04", "2026-07", "2026-10", "2027-01"};
    // 25 years over 5 gives a step of five, placed on years divisible by five and not counted from
    // 2001.
    QTest::newRow("years") << "2001-06-01"
                           << "2026-06-01" << AxisKind::date_time << 5
                           << QStringList{"2005", "2010", "2015", "2020", "2025"};
    QTest::newRow("seconds") << "2026-06-01T10:00:01"
                             << "2026-06-01T10:00:20" << AxisKind::date_time << 4
                             << QStringList{"10:00:05", "10:00:10", "10:00:15", "10:00:20"};
  }
  void timeTicks() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(AxisKind, kind);
    QFETCH(int, count);
    QFETCH(QStringList, labels);
    // Both ends are dereferenced unchecked, so each row must hold times that parse_date_time
    // accepts.
    QCOMPARE(::labels(time_ticks(*parse_date_time(from), *parse_date_time(to), count, kind)), labels);
  }

  void timeOfDayTicks() {
    // 80 minutes over 3 is about 27, which goes to half an hour. This goes through axis_ticks, so
    // it also covers the choice of tick maker by kind.
    QCOMPARE(labels(axis_ticks(*parse_time_of_day(u"08:50"), *parse_time_of_day(u"10:10"), 3, AxisKind::time_of_day)),
             (QStringList{"09:00", "09:30", "10:00"}));
  }

  void decimation() {
    // Few points: all of them, in row order, those outside the range left out.
    const std::vector<QPointF> few{{0, 1}, {2, 5}, {1, 3}, {9, 0}};
    // The point at x = 9 lies outside 0 to 5. The one at x = 1 stays after x = 2, because row
    // order counts and not x order.
    QCOMPARE(decimate_min_max(few, 0, 5, 10), (std::vector<QPointF>{{0, 1}, {2, 5}, {1, 3}}));
    // Many: per column the lowest and highest, in row order, so every peak stays.
    std::vector<QPointF> many;
    // Two spikes in a curve that otherwise stays within -1 and 1, each a single row that plain
    // sampling could miss.
    for (int i = 0; i < 1000; ++i) many.emplace_back(i, i == 437 ? 100.0 : i == 612 ? -100.0 : std::sin(i));
    const std::vector<QPointF> shown = decimate_min_max(many, 0, 999, 50);
    // 50 columns with at most a lowest and a highest point each make 100. About 20 rows fall in
    // each column, so none is empty and at least 50 points remain.
    QVERIFY(shown.size() <= 100);
    QVERIFY(shown.size() >= 50);
    QVERIFY(std::find(shown.begin(), shown.end(), QPointF(437, 100)) != shown.end());
    QVERIFY(std::find(shown.begin(), shown.end(), QPointF(612, -100)) != shown.end());
    // Here x is the row number, so sorted x proves row order: a column's highest point comes first
    // if its row does.
    QVERIFY(std::is_sorted(shown.begin(), shown.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); }));
    // Nothing to draw into.
    QVERIFY(decimate_min_max(many, 5, 5, 50).empty());
    QVERIFY(decimate_min_max(many, 0, 10, 0).empty());
  }

  void readsAWholeFileWithColumnKinds() {
    testing::TempFolder folder;
    folder.write("d.csv",
                 "when,clock,v,site\n2026-06-01T10:00,10:00,1.5,north\n2026-06-01T11:00,11:30,NA,south\n"
                 "2026-06-01T12:00,bad,3,\"a, b\"\n");
    const PlotSource source = read_plot_source(folder.file("d.csv"), ',');
    QVERIFY(source.error.isEmpty());
    QCOMPARE(source.rows, 3);
    QCOMPARE(source.columns.size(), std::size_t(4));
    QCOMPARE(source.columns[0].kind, AxisKind::date_time);
    QCOMPARE(source.columns[1].kind, AxisKind::time_of_day);
    // "bad" does not change the column's kind. Its slot holds NaN instead of being dropped, so
    // index 2 is still row 2 in every column.
    QCOMPARE(source.columns[1].valid, 2);
    QVERIFY(std::isnan(source.columns[1].values[2]));
    QCOMPARE(source.columns[2].kind, AxisKind::number);
    QCOMPARE(source.columns[2].valid, 2);
    QCOMPARE(source.columns[3].valid, 0);
    QVERIFY(!source.truncated);
    // The cells cap stops the read and says so.
    PlotLimits small;
    // Four columns per row, so 8 cells are two full rows and the third is left out.
    small.max_cells = 8;
    const PlotSource cut = read_plot_source(folder.file("d.csv"), ',', small);
    QCOMPARE(cut.rows, 2);
    QVERIFY(cut.truncated);
    // Lines longer than a read block still come whole.
    QByteArray tall = "x\n";
    for (int i = 0; i < 300000; ++i) tall += QByteArray::number(i) + '\n';
    folder.write("t.tsv", tall);
    const PlotSource whole = read_plot_source(folder.file("t.tsv"), '\t');
    QCOMPARE(whole.rows, 300000);
    QCOMPARE(whole.columns[0].values.back(), 299999.0);
    QCOMPARE(whole.columns[0].valid, 300000);
    // The byte cap ends the read at a whole line.
    PlotLimits bytes;
    bytes.byte_cap = 1024 * 1024 + 3;
    const PlotSource capped = read_plot_source(folder.file("t.tsv"), '\t', bytes);
    QVERIFY(capped.truncated);
    QVERIFY(capped.rows > 100000 && capped.rows < 300000);
    // Each value equals its row number, so a line cut short, lost or read twice would show in the
    // last one.
    QCOMPARE(capped.columns[0].values.back(), double(capped.rows - 1));
    // A cancelled read stops before its first block.
    QCOMPARE(read_plot_source(folder.file("t.tsv"), '\t', {}, [] { return true; }).rows, 0);
    // A folder or a missing file is named, not read.
    QVERIFY(read_plot_source(folder.path(), ',').error.contains(folder.path()));
    QVERIFY(read_plot_source(folder.file("none.csv"), ',').error.contains("none.csv"));
  }
};

QTEST_MAIN(PlotDataTest)
#include "plot_data_test.moc"

#pragma once
// What the data preview's plot draws, without widgets: a table file's
// columns read whole as numbers (ISO dates and times of day as seconds) on a
// worker thread, the ticks of an axis and the min/max decimation that keeps
// a drawing of millions of rows to a few points per pixel column.
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace dorv::desktop {

// How an axis reads its numbers: plain, seconds since 1970-01-01 (UTC, a
// text without a zone read as UTC so labels say what the file says), or
// seconds since midnight.
enum class AxisKind { number, date_time, time_of_day };

// "2026-06-01", "2026-06-01T10:00", "2026-06-01 10:00:30.5", "...Z",
// "...+02:00": seconds since 1970 in UTC.
std::optional<double> parse_date_time(QStringView text);
// "10:00", "10:00:30", "10:00:30.250": seconds since midnight.
std::optional<double> parse_time_of_day(QStringView text);
// The value of `text` read as an axis of `kind` reads it.
std::optional<double> parse_axis_value(QStringView text, AxisKind kind);

struct Tick {
  double value = 0;
  QString label;
};

// At most about `max_count` ticks at round numbers (1, 2 or 5 times a power
// of ten) inside [lo, hi], labelled with as many decimals as the step needs.
std::vector<Tick> number_ticks(double lo, double hi, int max_count);
// Ticks at round times (seconds, minutes, hours, days, months, years) for an
// axis of `kind`, labelled by what changes between them.
std::vector<Tick> time_ticks(double lo, double hi, int max_count, AxisKind kind);
std::vector<Tick> axis_ticks(double lo, double hi, int max_count, AxisKind kind);

// The points of `points` (in row order) to draw over [x0, x1] split into
// `columns` pixel columns: all of them when there are at most two per
// column, else in each column the lowest and the highest in row order, so a
// line keeps every peak. Points outside [x0, x1] are left out.
std::vector<QPointF> decimate_min_max(const std::vector<QPointF>& points, double x0, double x1, int columns);

struct PlotColumn {
  QString name;
  AxisKind kind = AxisKind::number;
  std::vector<double> values;  // one per row, NaN where the cell is no value of `kind`
  qsizetype valid = 0;         // the values that are not NaN
};

struct PlotSource {
  QString path;
  std::vector<PlotColumn> columns;
  qsizetype rows = 0;
  bool truncated = false;  // the caps below stopped the read
  QString error;           // the file could not be read
};

struct PlotLimits {
  qint64 byte_cap = 512LL * 1024 * 1024;  // read at most this much of the file
  qsizetype max_cells = 8'000'000;        // values kept over all columns
  int max_columns = 200;
};

// The source made of rows already read (the preview's table), as the file's is.
PlotSource plot_source_from_rows(const QStringList& header, const std::vector<QStringList>& rows);

// Every row of the CSV (`delimiter` ',') or TSV file `path`, the first line
// the header; each column's kind taken from its first value. Never throws;
// opens nothing but a regular file. `cancelled`, asked before each block,
// ends the read early (another file was chosen).
PlotSource read_plot_source(const QString& path, QChar delimiter, const PlotLimits& limits = {},
                            const std::function<bool()>& cancelled = {});

}  // namespace dorv::desktop

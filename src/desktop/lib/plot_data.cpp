/*
 * Turns table text into columns of numbers and prepares them for drawing. read_plot_source cuts a
 * file into whole lines, plot_source_from_rows takes rows already split, and both hand each row to
 * add_row, which settles a column's kind at its first cell that is not missing. That kind decides
 * how the later cells are parsed and, through axis_ticks, how an axis is labelled. The tick and
 * decimation functions keep no state between calls and answer an empty or reversed range with an
 * empty result.
 */
#include "desktop/lib/plot_data.hpp"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "desktop/lib/preview_content.hpp"

namespace dorv::desktop {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double day = 86400;

// A missing cell becomes NaN without settling its column's kind, so "NA" followed by dates still
// gives a date column.
bool is_missing(QStringView text) {
  return text.isEmpty() || text == u"NA" || text == u"NaN" || text == u"nan" || text == u"null";
}

}  // namespace

std::optional<double> parse_time_of_day(QStringView text) {
  text = text.trimmed();
  // "H:MM" at the shortest; a number alone is no time.
  if (text.size() < 4 || !text.contains(u':')) return std::nullopt;
  const QTime time = QTime::fromString(text.toString(), Qt::ISODateWithMs);
  if (!time.isValid()) return std::nullopt;
  return time.msecsSinceStartOfDay() / 1000.0;
}

std::optional<double> parse_date_time(QStringView text) {
  text = text.trimmed();
  // The length is tested first because the next tests read indexes 4 and 7.
  if (text.size() < 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
  const QDate date = QDate::fromString(text.left(10).toString(), Qt::ISODate);
  if (!date.isValid()) return std::nullopt;
  const double midnight = double(QDateTime(date, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch());
  if (text.size() == 10) return midnight;
  if (text[10] != u'T' && text[10] != u' ') return std::nullopt;
  QString rest = text.mid(11).toString();
  double offset = 0;
  if (rest.endsWith(u'Z')) {
    rest.chop(1);
  } else if (rest.size() > 6 && (rest[rest.size() - 6] == u'+' || rest[rest.size() - 6] == u'-') &&
             rest[rest.size() - 3] == u':') {
    // "2026-06-01T10:00+02:00" leaves "10:00+02:00" here: the sign is sixth from the end, the
    // offset is 7200, and 36000 - 7200 puts the result at 08:00 UTC.
    const QTime zone = QTime::fromString(rest.right(5), QStringLiteral("HH:mm"));
    if (!zone.isValid()) return std::nullopt;
    offset = (rest[rest.size() - 6] == u'+' ? 1 : -1) * zone.msecsSinceStartOfDay() / 1000.0;
    rest.chop(6);
  }
  const std::optional<double> time = parse_time_of_day(rest);
  if (!time) return std::nullopt;
  return midnight + *time - offset;
}

std::optional<double> parse_axis_value(QStringView text, AxisKind kind) {
  switch (kind) {
    case AxisKind::date_time: return parse_date_time(text);
    case AxisKind::time_of_day: return parse_time_of_day(text);
    case AxisKind::number: break;
  }
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  // Text such as "inf" converts with ok set, but no axis can span an infinite value.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// max_count sets the step and is no strict limit. For 0 to 10 with 4, rough is 2.5 and power 1, so
// the step becomes 5 and the ticks 0, 5, 10. For 1 to 9 with 1, step 10 has no tick in range and 5
// has one, so it falls back to 2 and gives 2, 4, 6, 8.
std::vector<Tick> number_ticks(double lo, double hi, int max_count) {
  std::vector<Tick> ticks;
  if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= lo || max_count < 1) return ticks;
  const double rough = (hi - lo) / max_count;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  // Round steps from a fifth of the power up; the first that is not finer
  // than `rough`, but fine enough that two ticks fall in the range (a
  // narrow axis would show a single label otherwise).
  const double steps[] = {0.2 * power, 0.5 * power, power, 2 * power, 5 * power, 10 * power};
  // Counts the multiples of s in the range. The 1e-9 allows for binary rounding: 0.3 / 0.1 comes
  // out just under 3 and would lose its last tick.
  const auto in_range = [&](double s) { return std::floor(hi / s + 1e-9) - std::ceil(lo / s - 1e-9) + 1; };
  // Starts at power itself, which is at most about rough; the two finer steps are reached only by
  // the second loop, when coarser ones leave fewer than two ticks.
  std::size_t pick = 2;
  while (pick + 1 < std::size(steps) && steps[pick] < rough) ++pick;
  while (pick > 0 && in_range(steps[pick]) < 2) --pick;
  const double step = steps[pick];
  // A step of 0.5 has a logarithm of about -0.3, floored to -1, hence one decimal. The 1e-9 keeps
  // a power of ten that came out slightly low from gaining a needless decimal.
  const int decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
  const double largest = std::max(std::abs(lo), std::abs(hi));
  const bool scientific = largest >= 1e7 || decimals > 6;
  // Each value is a multiple of the step and not a running sum, so rounding errors do not build up
  // along the axis.
  for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + step * 1e-9; ++k) {
    double value = k * step;
    if (std::abs(value) < step * 1e-9) value = 0;  // no "-0" from rounding
    value = std::clamp(value, lo, hi);             // nor 0.30000000000000004 past 0.3
    ticks.push_back({value, scientific ? QString::number(value, 'g', 4) : QString::number(value, 'f', decimals)});
    if (ticks.size() > std::size_t(2 * max_count + 2)) break;
  }
  return ticks;
}

std::vector<Tick> time_ticks(double lo, double hi, int max_count, AxisKind kind) {
  std::vector<Tick> ticks;
  if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= lo || max_count < 1) return ticks;
  const double rough = (hi - lo) / max_count;
  const auto at = [](double seconds) {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000)), QTimeZone::utc());
  };
  // Steps in seconds up to a week; beyond it months and years, which have no fixed length.
  constexpr std::array<double, 20> steps{1,   2,    5,    10,   15,    30,    60,    120, 300,     600,
                                         900, 1800, 3600, 7200, 10800, 21600, 43200, day, 2 * day, 7 * day};
  // Relies on steps being in ascending order. A day split for 6 ticks has a rough step of 14400
  // seconds, so 21600, six hours, is taken.
  const auto step_it = std::find_if(steps.begin(), steps.end(), [&](double s) { return s >= rough; });
  if (rough < 1 || step_it != steps.end()) {
    if (rough < 1) return number_ticks(lo, hi, max_count);  // below a second, plain seconds
    const double step = *step_it;
    // A range that ends exactly at the next midnight counts as two days, so its labels carry the
    // date.
    const bool one_day = std::floor(lo / day) == std::floor(hi / day);
    QString form;
    if (kind == AxisKind::time_of_day) {
      form = step < 60 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    } else if (step >= day) {
      form = QStringLiteral("yyyy-MM-dd");
    } else if (one_day) {
      form = step < 60 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    } else {
      form = step < 60 ? QStringLiteral("MM-dd HH:mm:ss") : QStringLiteral("MM-dd HH:mm");
    }
    // Weeks start on a Monday (1970-01-05 was one).
    const double base = step == 7 * day ? 4 * day : 0;
    // With weekly steps and lo at 0, k starts at 0 and the first tick is base itself, 1970-01-05.
    for (double k = std::ceil((lo - base) / step); base + k * step <= hi; ++k) {
      const double value = base + k * step;
      ticks.push_back({value, at(value).toString(form)});
      if (ticks.size() > std::size_t(2 * max_count + 2)) break;
    }
    return ticks;
  }
  // An average length, used only to choose the step; the ticks themselves are placed by calendar
  // month.
  const double month = 30.44 * day;
  int months = 1;
  for (const int m : {1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200}) {
    months = m;
    if (m * month >= rough) break;
  }
  const QDate first = at(lo).date();
  QDate date(first.year(), first.month(), 1);
  // Aligned to the step: quarters in January, April, ...; years at multiples.
  const int index = date.year() * 12 + date.month() - 1;
  // For a lo in May 2026 and quarterly steps, index is 24316 and the remainder 1, so the start
  // moves back to April. It may now lie before lo, which the loop skips.
  date = date.addMonths(-(index % months));
  for (int guard = 0; guard < 4 * max_count + 4; ++guard, date = date.addMonths(months)) {
    const double value = double(QDateTime(date, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch());
    if (value > hi) break;
    if (value < lo) continue;
    // Steps of 12 months or more are all multiples of 12, so these ticks fall in January and the
    // year alone names them.
    ticks.push_back({value, date.toString(months >= 12 ? QStringLiteral("yyyy") : QStringLiteral("yyyy-MM"))});
  }
  return ticks;
}

std::vector<Tick> axis_ticks(double lo, double hi, int max_count, AxisKind kind) {
  return kind == AxisKind::number ? number_ticks(lo, hi, max_count) : time_ticks(lo, hi, max_count, kind);
}

std::vector<QPointF> decimate_min_max(const std::vector<QPointF>& points, double x0, double x1, int columns) {
  std::vector<QPointF> shown;
  if (columns < 1 || !(x1 > x0)) return shown;
  std::size_t inside = 0;
  // Counted before anything is copied, to learn whether thinning is needed; a NaN x fails both
  // comparisons and is left out.
  for (const QPointF& p : points) inside += p.x() >= x0 && p.x() <= x1;
  if (inside <= std::size_t(2 * columns)) {
    shown.reserve(inside);
    for (const QPointF& p : points) {
      if (p.x() >= x0 && p.x() <= x1) shown.push_back(p);
    }
    return shown;
  }
  // Per column the row of its lowest and of its highest point.
  constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> low(std::size_t(columns), none), high(std::size_t(columns), none);
  const double scale = columns / (x1 - x0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const QPointF& p = points[i];
    if (!(p.x() >= x0 && p.x() <= x1)) continue;
    // A point exactly at x1 would land one past the end: over 0 to 10 in 5 columns, x = 10 gives 5
    // and is held to 4.
    const auto c = std::size_t(std::min(columns - 1, int((p.x() - x0) * scale)));
    // Strict comparisons keep the earliest row among equals, so a flat column has the same row as
    // low and high and yields one point.
    if (low[c] == none || p.y() < points[low[c]].y()) low[c] = i;
    if (high[c] == none || p.y() > points[high[c]].y()) high[c] = i;
  }
  shown.reserve(2 * std::size_t(columns));
  for (std::size_t c = 0; c < std::size_t(columns); ++c) {
    if (low[c] == none) continue;
    // Row order holds within a column, but the columns go out from left to right, whatever order
    // their rows had.
    const std::size_t a = std::min(low[c], high[c]), b = std::max(low[c], high[c]);
    shown.push_back(points[a]);
    if (b != a) shown.push_back(points[b]);
  }
  return shown;
}

namespace {

void start_columns(PlotSource& source, const QStringList& header, int max_columns) {
  for (qsizetype c = 0; c < std::min<qsizetype>(header.size(), max_columns); ++c) {
    source.columns.push_back({header[c], AxisKind::number, {}, 0});
  }
}

// One row's values; a column's kind is its first value's.
void add_row(PlotSource& source, std::vector<bool>& kind_known, const QStringList& row) {
  for (std::size_t c = 0; c < source.columns.size(); ++c) {
    PlotColumn& column = source.columns[c];
    // A row shorter than the header reads as missing cells, so every column still gets one value
    // per row and the columns stay aligned. Cells beyond the kept columns are ignored.
    const QStringView text = c < std::size_t(row.size()) ? QStringView(row[qsizetype(c)]).trimmed() : QStringView();
    double value = nan;
    if (!is_missing(text)) {
      if (!kind_known[c]) {
        // Settled for good, even by text that is no value at all: after "abc" the column is a
        // number column, and a later date in it becomes NaN.
        kind_known[c] = true;
        if (parse_date_time(text)) {
          column.kind = AxisKind::date_time;
        } else if (parse_time_of_day(text)) {
          column.kind = AxisKind::time_of_day;
        }
      }
      if (const std::optional<double> parsed = parse_axis_value(text, column.kind)) {
        value = *parsed;
        ++column.valid;
      }
    }
    column.values.push_back(value);
  }
  ++source.rows;
}

}  // namespace

PlotSource plot_source_from_rows(const QStringList& header, const std::vector<QStringList>& rows) {
  PlotSource source;
  start_columns(source, header, int(header.size()));
  std::vector<bool> kind_known(source.columns.size(), false);
  for (const QStringList& row : rows) add_row(source, kind_known, row);
  return source;
}

PlotSource read_plot_source(const QString& path, QChar delimiter, const PlotLimits& limits,
                            const std::function<bool()>& cancelled) {
  PlotSource source;
  source.path = path;
  const QFileInfo info(path);
  // Checked before opening, since opening a named pipe could wait for a writer.
  if (!info.isFile()) {
    source.error = QStringLiteral("Not a regular file: %1").arg(path);
    return source;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    source.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    return source;
  }
  std::vector<bool> kind_known;
  qsizetype max_rows = 0;
  qint64 read = 0;
  QByteArray rest;
  bool header = true;
  bool done = false;
  while (!done) {
    if (cancelled && cancelled()) {
      source.truncated = true;
      break;
    }
    QByteArray block = file.read(1024 * 1024);
    // An empty read marks the end; this last round parses what is left in rest, a final line
    // without a line break.
    const bool last = block.isEmpty();
    read += block.size();
    if (read > limits.byte_cap) {
      source.truncated = true;
      // Trimmed before rest is prepended, because read counts only bytes fresh from the file and
      // rest was counted in an earlier round.
      block.truncate(block.size() - (read - limits.byte_cap));
      done = true;
    }
    block.prepend(rest);
    rest.clear();
    // Whole lines only; the rest waits for the next block (or, at the cap, is left out).
    if (!last) {
      // Cutting after a line break also keeps a UTF-8 character from being split between blocks.
      // Without one, end is -1: the whole block moves to rest and nothing is parsed this round.
      const qsizetype end = block.lastIndexOf('\n');
      if (!done) rest = block.mid(end + 1);
      block.truncate(end + 1);
    }
    if (last) done = true;
    if (block.isEmpty()) continue;
    for (QStringList& row : split_delimited(QString::fromUtf8(block), delimiter, false)) {
      if (header) {
        header = false;
        start_columns(source, row, limits.max_columns);
        kind_known.assign(source.columns.size(), false);
        // The cell budget is shared among the columns: 8,000,000 cells over 200 columns allow
        // 40,000 rows. No columns would mean dividing by zero.
        max_rows = source.columns.empty() ? 0 : limits.max_cells / qsizetype(source.columns.size());
        continue;
      }
      // Tested when a further row turns up, so a table of exactly max_rows rows is not marked
      // truncated. The break leaves only the inner loop; done ends the outer one.
      if (source.rows >= max_rows) {
        source.truncated = true;
        done = true;
        break;
      }
      add_row(source, kind_known, row);
    }
  }
  return source;
}

}  // namespace dorv::desktop

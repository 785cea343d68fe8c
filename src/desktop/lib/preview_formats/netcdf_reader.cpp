/*
 * Turns a NetCDF file into a flat list of nodes, where each node names its parent by index, plus a
 * separate list of values that nodes also point to by index. The file is opened and walked under
 * one lock: the root comes first, then in every group its variables, then its subgroups by
 * recursion. Limits on nodes, depth, attributes and values bound the work, and what can't be read
 * is skipped or gets a note, so that only a failed open fails the whole read.
 */
#include "desktop/lib/preview_formats/netcdf_reader.hpp"

#include <netcdf.h>

#include <algorithm>
#include <vector>

namespace dorv::desktop {

namespace {

constexpr int max_text = 200;

// Cuts to 200 UTF-16 units and adds an ellipsis, so a cut text is 201 long.
QString cut(QString text) {
  if (text.size() > max_text) text = text.left(max_text) + QStringLiteral("\u2026");
  return text;
}

// The types that are read as double, the library doing the conversion. Character and string types
// have their own paths, and other types, such as user-defined ones, are shown by type name or note
// only.
bool numeric(nc_type type) {
  switch (type) {
    case NC_BYTE:
    case NC_UBYTE:
    case NC_SHORT:
    case NC_USHORT:
    case NC_INT:
    case NC_UINT:
    case NC_INT64:
    case NC_UINT64:
    case NC_FLOAT:
    case NC_DOUBLE: return true;
    default: return false;
  }
}

QString type_name(int group, nc_type type) {
  char name[NC_MAX_NAME + 1] = {};
  size_t size = 0;
  if (nc_inq_type(group, type, name, &size) != NC_NOERR) return QStringLiteral("unknown");
  return QString::fromUtf8(name);
}

// Gives one "name = value" line per attribute. `variable` is NC_GLOBAL for the attributes of the
// group itself, and `count` is the full number, which may exceed the limit. An attribute that
// can't be queried is skipped; one whose value can't be read keeps its name with an empty value.
QStringList attributes_of(int group, int variable, int count, const DataLimits& limits) {
  QStringList lines;
  for (int i = 0; i < count && i < limits.attributes; ++i) {
    char name[NC_MAX_NAME + 1] = {};
    nc_type type = 0;
    size_t length = 0;
    if (nc_inq_attname(group, variable, i, name) != NC_NOERR ||
        nc_inq_att(group, variable, name, &type, &length) != NC_NOERR) {
      continue;
    }
    QString value;
    if (type == NC_CHAR) {
      // The length comes from the file, so it is checked before memory is taken for it.
      if (length <= 64 * 1024) {
        // NetCDF text need not end in a zero byte; the extra one ends it, and strnlen stops at an
        // earlier zero.
        std::vector<char> text(length + 1, '\0');
        if (nc_get_att_text(group, variable, name, text.data()) == NC_NOERR)
          value = QString::fromUtf8(text.data(), qsizetype(strnlen(text.data(), length)));
      } else {
        value = QStringLiteral("(%1 characters)").arg(length);
      }
    } else if (length > size_t(limits.attribute_values)) {
      value = QStringLiteral("(%1 values, %2)").arg(length).arg(type_name(group, type));
    } else if (numeric(type)) {
      std::vector<double> numbers(length);
      if (length > 0 && nc_get_att_double(group, variable, name, numbers.data()) == NC_NOERR) {
        QStringList parts;
        // Eight significant digits hide the noise of a float widened to double: 0.1 stored as a
        // float prints as 0.1.
        for (double v : numbers) parts << QString::number(v, 'g', 8);
        value = parts.join(QStringLiteral(", "));
      }
    } else if (type == NC_STRING) {
      std::vector<char*> texts(length, nullptr);
      if (length > 0 && nc_get_att_string(group, variable, name, texts.data()) == NC_NOERR) {
        QStringList parts;
        for (char* t : texts) parts << QString::fromUtf8(t != nullptr ? t : "");
        value = parts.join(QStringLiteral(", "));
        // The library allocated these strings, so they go back to it, but only after they are
        // copied into `parts`.
        nc_free_string(length, texts.data());
      }
    } else {
      value = QStringLiteral("(%1)").arg(type_name(group, type));
    }
    lines << cut(QString::fromUtf8(name) + QStringLiteral(" = ") + value);
  }
  if (count > limits.attributes)
    lines << QStringLiteral("\u2026 and %1 more attributes").arg(count - limits.attributes);
  return lines;
}

// Reads one block from the start of a variable. `start` stays all zeros and `count` sets the
// block's side in each dimension: two sides for a numeric table, otherwise a run along the last
// dimension. Whatever stops the read is told in the note, so the caller can store the result
// either way.
DataValues read_values(int group, int variable, nc_type type, const std::vector<qint64>& shape,
                       const DataLimits& limits, DataContent& content) {
  DataValues values;
  const bool text = type == NC_CHAR || type == NC_STRING;
  if (!numeric(type) && !text) {
    values.note = QStringLiteral("Values of this type are not shown.");
    return values;
  }
  // A scalar has no dimensions: both vectors are empty, and `points` and `total` stay 1.
  std::vector<size_t> start(shape.size(), 0), count(shape.size(), 1);
  qint64 total = 1;
  for (qint64 n : shape) total = n == 0 ? 0 : std::min<qint64>(total * n, qint64(1) << 50);
  qint64 block_rows = 1, block_columns = 1;
  if (shape.size() == 2 && numeric(type)) {
    block_rows = block_side(shape[0], limits.table_rows, limits);
    block_columns = block_side(shape[1], limits.table_columns, limits);
    count = {size_t(block_rows), size_t(block_columns)};
  } else if (!shape.empty()) {
    // The other dimensions keep a count of 1. With a limit of 100 values, shape 10, 20, 300 gives
    // the block 1, 1, 100, hence 100 points.
    count.back() = size_t(std::min<qint64>(shape.back(), type == NC_CHAR ? 64 * 1024 : limits.values));
  }
  size_t points = 1;
  for (size_t c : count) points *= c;
  // Claimed before any buffer is allocated; when the claim is refused nothing is read.
  if (!claim_values(total, qint64(points), values, content, limits)) return values;
  if (type == NC_CHAR) {
    // Characters along the last dimension make one text.
    std::vector<char> chars(points + 1, '\0');
    if (nc_get_vara_text(group, variable, start.data(), count.data(), chars.data()) != NC_NOERR) {
      values.note = QStringLiteral("Cannot read its values.");
      return values;
    }
    values.texts << cut(QString::fromUtf8(chars.data(), qsizetype(strnlen(chars.data(), points))));
    values.all = qint64(points) == total;
    return values;
  }
  if (type == NC_STRING) {
    std::vector<char*> texts(points, nullptr);
    if (nc_get_vara_string(group, variable, start.data(), count.data(), texts.data()) != NC_NOERR) {
      values.note = QStringLiteral("Cannot read its values.");
      return values;
    }
    // Each text is copied here, before nc_free_string releases the originals.
    for (char* t : texts) values.texts << cut(QString::fromUtf8(t != nullptr ? t : ""));
    nc_free_string(points, texts.data());
    values.all = qint64(points) == total;
    return values;
  }
  std::vector<double> numbers(points);
  if (nc_get_vara_double(group, variable, start.data(), count.data(), numbers.data()) != NC_NOERR) {
    values.note = QStringLiteral("Cannot read its values (damaged, or cut short?).");
    return values;
  }
  if (shape.size() == 2) {
    // Needs both the sides of the block read and the full sides of the variable.
    set_numeric_block(values, numbers, block_rows, block_columns, shape[0], shape[1], limits);
  } else {
    values.numbers = std::move(numbers);
    values.all = qint64(points) == total;
    if (shape.size() > 2) values.note = QStringLiteral("First values along the last dimension.");
  }
  return values;
}

// Adds the variables and subgroups of one group. `parent` is the index of that group's own node,
// which must be in the list already.
void walk_group(int group, int parent, int depth, const DataLimits& limits, DataContent& content) {
  int variables = 0;
  // The first call only asks for the number, the second fills a vector of that size.
  if (nc_inq_varids(group, &variables, nullptr) != NC_NOERR) return;
  std::vector<int> ids(std::size_t(std::max(variables, 0)));
  if (variables > 0) nc_inq_varids(group, &variables, ids.data());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (int(content.nodes.size()) >= limits.nodes) {
      // Counts this variable and those after it: stopping at index 7 of 10 adds 3.
      content.left_out += qsizetype(ids.size() - i);
      return;
    }
    char name[NC_MAX_NAME + 1] = {};
    nc_type type = 0;
    int dims = 0, attributes = 0;
    if (nc_inq_var(group, ids[i], name, &type, &dims, nullptr, &attributes) != NC_NOERR || dims < 0 ||
        dims > NC_MAX_VAR_DIMS) {
      continue;
    }
    std::vector<int> dim_ids(static_cast<std::size_t>(dims));
    nc_inq_vardimid(group, ids[i], dim_ids.data());
    DataNode node;
    node.parent = parent;
    node.name = cut(QString::fromUtf8(name));
    node.type = type_name(group, type);
    QStringList dim_names;
    // A dimension may be defined in an enclosing group; its id is still valid from this one.
    for (int d : dim_ids) {
      char dim_name[NC_MAX_NAME + 1] = {};
      size_t length = 0;
      nc_inq_dim(group, d, dim_name, &length);
      node.shape.push_back(qint64(length));
      dim_names << QString::fromUtf8(dim_name);
    }
    if (!dim_names.isEmpty())
      node.attributes << QStringLiteral("dimensions = (%1)").arg(dim_names.join(QStringLiteral(", ")));
    node.attributes += attributes_of(group, ids[i], attributes, limits);
    // Only the first arrays get values; later variables are listed without them.
    if (int(content.values.size()) < limits.read_arrays) {
      node.values = int(content.values.size());
      content.values.push_back(read_values(group, ids[i], type, node.shape, limits, content));
    }
    content.nodes.push_back(node);
  }
  int groups = 0;
  // A classic file has no groups and ends here.
  if (nc_inq_grps(group, &groups, nullptr) != NC_NOERR || groups <= 0) return;
  std::vector<int> group_ids(static_cast<std::size_t>(groups));
  nc_inq_grps(group, &groups, group_ids.data());
  for (std::size_t i = 0; i < group_ids.size(); ++i) {
    if (int(content.nodes.size()) >= limits.nodes) {
      content.left_out += qsizetype(group_ids.size() - i);
      return;
    }
    char name[NC_MAX_NAME + 1] = {};
    nc_inq_grpname(group_ids[i], name);
    int count = 0;
    nc_inq_natts(group_ids[i], &count);
    DataNode node;
    node.parent = parent;
    node.kind = DataNode::Kind::group;
    node.name = cut(QString::fromUtf8(name));
    node.attributes = attributes_of(group_ids[i], NC_GLOBAL, count, limits);
    content.nodes.push_back(node);
    // The index is that of the group just added, taken before the recursion makes the list grow. A
    // group at the depth limit is listed but not entered.
    if (depth < limits.depth) walk_group(group_ids[i], int(content.nodes.size()) - 1, depth + 1, limits, content);
  }
}

}  // namespace

QString read_netcdf(int handle, const QString& path, const DataLimits& limits, DataContent& content) {
  // Held until the file is closed, because the NetCDF and HDF5 libraries are not safe to call from
  // several threads at once.
  const std::lock_guard<std::mutex> lock(data_library_mutex());
  // The library opens by name, not by descriptor, so the handle and path are turned into a name
  // first.
  const QByteArray name = same_file(handle, path);
  int file = -1;
  if (const int status = nc_open(name.constData(), NC_NOWRITE, &file); status != NC_NOERR) {
    return QStringLiteral("the NetCDF library cannot open it: %1").arg(QString::fromUtf8(nc_strerror(status)));
  }
  int format = 0;
  nc_inq_format(file, &format);
  content.format = format == NC_FORMAT_NETCDF4 || format == NC_FORMAT_NETCDF4_CLASSIC
                       ? QStringLiteral("NetCDF-4")
                       : QStringLiteral("NetCDF (classic)");
  int count = 0;
  nc_inq_natts(file, &count);
  DataNode top;
  top.kind = DataNode::Kind::group;
  top.name = QStringLiteral("/");
  top.attributes = attributes_of(file, NC_GLOBAL, count, limits);
  // The root must be the first node, since the walk is given 0 as its parent index. The file id
  // also serves as the id of the root group.
  content.nodes.push_back(top);
  walk_group(file, 0, 1, limits, content);
  nc_close(file);
  return {};
}

}  // namespace dorv::desktop

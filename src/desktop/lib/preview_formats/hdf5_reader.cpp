/*
 * Lists an HDF5 file as the rows of a tree, depth first, with attributes and the first values of
 * its datasets. read_hdf5 takes the library mutex, opens the file read-only and adds the root
 * group; walk_group adds each group's members and calls itself for subgroups, while read_values
 * reads one dataset's block within the byte budget. Nodes name their parents and values by index,
 * which stays good while the vectors grow. An object that cannot be opened is noted on its own
 * node and the walk goes on.
 */
#include "desktop/lib/preview_formats/hdf5_reader.hpp"

#include <hdf5.h>

#include <algorithm>
#include <vector>

namespace dorv::desktop {

namespace {

// Attributes longer than this are cut.
constexpr int max_text = 200;

// Closes an HDF5 handle of any kind when it goes.
struct Handle {
  hid_t id;
  explicit Handle(hid_t i) : id(i) {}
  ~Handle() {
    // H5Idec_ref works on any kind of identifier, so files, types, spaces and attributes need no
    // close call of their own. A failed call gives a negative id, which holds nothing to release.
    if (id >= 0) H5Idec_ref(id);
  }
  // A copy would release the same reference twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  explicit operator bool() const { return id >= 0; }
};

QString cut(QString text) {
  // The ellipsis comes on top of the limit, so a cut text is 201 characters long.
  if (text.size() > max_text) text = text.left(max_text) + QStringLiteral("\u2026");
  return text;
}

QString type_name(hid_t type) {
  const size_t size = H5Tget_size(type);
  // Byte order means nothing for a single byte. Only integers and floats get as far as the suffix,
  // as the other classes return from the switch: an unsigned two-byte big-endian integer becomes
  // "uint16 (big-endian)".
  const bool big = H5Tget_order(type) == H5T_ORDER_BE && size > 1;
  QString name;
  switch (H5Tget_class(type)) {
    case H5T_INTEGER:
      name = QStringLiteral("%1int%2").arg(H5Tget_sign(type) == H5T_SGN_NONE ? "u" : "").arg(size * 8);
      break;
    case H5T_FLOAT: name = QStringLiteral("float%1").arg(size * 8); break;
    case H5T_STRING:
      return H5Tis_variable_str(type) > 0 ? QStringLiteral("string") : QStringLiteral("string (%1 bytes)").arg(size);
    case H5T_COMPOUND: return QStringLiteral("compound (%1 fields)").arg(H5Tget_nmembers(type));
    case H5T_ENUM: return QStringLiteral("enum");
    case H5T_ARRAY: return QStringLiteral("array");
    case H5T_VLEN: return QStringLiteral("variable-length");
    case H5T_REFERENCE: return QStringLiteral("reference");
    case H5T_OPAQUE: return QStringLiteral("opaque (%1 bytes)").arg(size);
    case H5T_BITFIELD: return QStringLiteral("bitfield (%1 bytes)").arg(size);
    default: return QStringLiteral("unknown");
  }
  if (big) name += QStringLiteral(" (big-endian)");
  return name;
}

bool numeric(hid_t type) {
  const H5T_class_t c = H5Tget_class(type);
  return c == H5T_INTEGER || c == H5T_FLOAT;
}

std::vector<qint64> dims_of(hid_t space) {
  const int rank = H5Sget_simple_extent_ndims(space);
  // A scalar has rank 0 and so gives an empty shape, as does a failed call.
  if (rank <= 0 || rank > H5S_MAX_RANK) return {};
  std::vector<hsize_t> dims(static_cast<std::size_t>(rank));
  H5Sget_simple_extent_dims(space, dims.data(), nullptr);
  return {dims.begin(), dims.end()};
}

// Strings of a dataset or attribute of string type, `count` of them at most.
QStringList read_strings(hid_t object, hid_t type, hid_t file_space, hid_t memory_space, hsize_t count,
                         bool attribute) {
  // Variable-length strings arrive as pointers to memory the library allocates, fixed-length ones
  // side by side in one buffer. Either way a failed read gives an empty list.
  QStringList out;
  if (H5Tis_variable_str(type) > 0) {
    Handle memory_type(H5Tcopy(H5T_C_S1));
    H5Tset_size(memory_type.id, H5T_VARIABLE);
    std::vector<char*> texts(count, nullptr);
    const herr_t status = attribute
                              ? H5Aread(object, memory_type.id, texts.data())
                              : H5Dread(object, memory_type.id, memory_space, file_space, H5P_DEFAULT, texts.data());
    if (status < 0) return {};
    for (char* text : texts) out << cut(text != nullptr ? QString::fromUtf8(text) : QString());
    Handle space(H5Screate_simple(1, &count, nullptr));
    // Frees the strings the library allocated, so it has to follow the copying above. The space
    // describes `texts` as a flat run of `count` pointers, whatever the shape in the file.
    H5Dvlen_reclaim(memory_type.id, space.id, H5P_DEFAULT, texts.data());
    return out;
  }
  const size_t size = H5Tget_size(type);
  if (size == 0 || size > (1U << 16)) return {};
  Handle memory_type(H5Tcopy(H5T_C_S1));
  H5Tset_size(memory_type.id, size);
  std::vector<char> buffer(size * count);
  const herr_t status = attribute
                            ? H5Aread(object, memory_type.id, buffer.data())
                            : H5Dread(object, memory_type.id, memory_space, file_space, H5P_DEFAULT, buffer.data());
  if (status < 0) return {};
  for (hsize_t i = 0; i < count; ++i) {
    const char* p = buffer.data() + i * size;
    // A string that fills its whole width may have no closing NUL, so the search for one stops at
    // `size`.
    out << cut(QString::fromUtf8(p, qsizetype(strnlen(p, size))));
  }
  return out;
}

// What H5Aiterate2 passes through to add_attribute; `seen` also counts the attributes beyond the
// limit.
struct AttributeWalk {
  const DataLimits* limits;
  QStringList* lines;
  int seen = 0;
};

herr_t add_attribute(hid_t location, const char* name, const H5A_info_t*, void* data) {
  auto& walk = *static_cast<AttributeWalk*>(data);
  // Returning 0 keeps the iteration going, so `seen` ends as the full number and attributes_of can
  // say how many were left out: 53 attributes with a limit of 50 give 50 lines and "3 more".
  if (++walk.seen > walk.limits->attributes) return 0;
  QString value;
  Handle attribute(H5Aopen(location, name, H5P_DEFAULT));
  if (attribute) {
    Handle type(H5Aget_type(attribute.id));
    Handle space(H5Aget_space(attribute.id));
    const hssize_t count = H5Sget_simple_extent_npoints(space.id);
    // A long attribute is described without being read, for example "(100 values, float64)".
    if (count > walk.limits->attribute_values) {
      value = QStringLiteral("(%1 values, %2)").arg(count).arg(type_name(type.id));
    } else if (count > 0 && numeric(type.id)) {
      std::vector<double> numbers(static_cast<std::size_t>(count));
      if (H5Aread(attribute.id, H5T_NATIVE_DOUBLE, numbers.data()) >= 0) {
        QStringList parts;
        for (double v : numbers) parts << QString::number(v, 'g', 8);
        value = parts.join(QStringLiteral(", "));
      }
    } else if (count > 0 && H5Tget_class(type.id) == H5T_STRING) {
      // The two spaces are unused here, since H5Aread takes an attribute whole.
      value = read_strings(attribute.id, type.id, -1, -1, hsize_t(count), true).join(QStringLiteral(", "));
    } else {
      // Reached by an attribute without values, or of a type that is neither numeric nor text.
      value = QStringLiteral("(%1)").arg(type_name(type.id));
    }
  }
  *walk.lines << cut(QString::fromUtf8(name)) + QStringLiteral(" = ") + value;
  return 0;
}

QStringList attributes_of(hid_t object, const DataLimits& limits) {
  QStringList lines;
  AttributeWalk walk{&limits, &lines};
  hsize_t index = 0;
  H5Aiterate2(object, H5_INDEX_NAME, H5_ITER_INC, &index, add_attribute, &walk);
  if (walk.seen > limits.attributes)
    lines << QStringLiteral("\u2026 and %1 more attributes").arg(walk.seen - limits.attributes);
  return lines;
}

DataValues read_values(hid_t dataset, hid_t type, const std::vector<qint64>& shape, const DataLimits& limits,
                       DataContent& content) {
  DataValues values;
  const bool is_numeric = numeric(type);
  const bool is_text = H5Tget_class(type) == H5T_STRING;
  if (!is_numeric && !is_text) {
    values.note = QStringLiteral("Values of this type are not shown.");
    return values;
  }
  Handle space(H5Dget_space(dataset));
  // Starts as a single element at the origin and is then widened. A 2-D numeric array grows on
  // both axes, any other array on its last axis only: 3 x 4 x 5000 gives a count of 1 x 1 x 2000
  // with the default limits.
  std::vector<hsize_t> start(shape.size(), 0), count(shape.size(), 1);
  qint64 total = 1;
  // One empty dimension makes the total 0 and keeps it there: 3 x 0 x 5 goes 3, 0, 0.
  for (qint64 n : shape) total = n == 0 ? 0 : std::min<qint64>(total * std::max<qint64>(n, 1), qint64(1) << 50);
  qint64 block_rows = 1, block_columns = 1;
  if (shape.size() == 2 && is_numeric) {
    block_rows = block_side(shape[0], limits.table_rows, limits);
    block_columns = block_side(shape[1], limits.table_columns, limits);
    count = {hsize_t(block_rows), hsize_t(block_columns)};
  } else if (!shape.empty()) {
    count.back() = hsize_t(std::min<qint64>(shape.back(), limits.values));
  }
  hsize_t points = 1;
  for (hsize_t c : count) points *= c;
  // Claimed before the buffers are allocated, so a refused array costs neither memory nor a read;
  // `values` already says why it is empty.
  if (!claim_values(total, qint64(points), values, content, limits)) return values;
  hid_t memory = H5S_ALL;
  // A scalar has no axes to select on, so it is read with H5S_ALL on both sides and this handle
  // holds -1.
  Handle memory_space(shape.empty() ? -1 : H5Screate_simple(int(count.size()), count.data(), nullptr));
  if (!shape.empty()) {
    // Selects the block in the file. The memory space has exactly the block's size, so the values
    // arrive packed row by row, as set_numeric_block expects.
    H5Sselect_hyperslab(space.id, H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr);
    memory = memory_space.id;
  }
  if (is_text) {
    values.texts = read_strings(dataset, type, shape.empty() ? H5S_ALL : space.id, memory, points, false);
    if (values.texts.isEmpty()) values.note = QStringLiteral("Cannot read its values.");
    values.all = qint64(points) == total;
    return values;
  }
  std::vector<double> numbers(points);
  // Asking for native doubles makes the library convert from the stored number type and byte
  // order.
  if (H5Dread(dataset, H5T_NATIVE_DOUBLE, memory, shape.empty() ? H5S_ALL : space.id, H5P_DEFAULT, numbers.data()) <
      0) {
    values.note = QStringLiteral("Cannot read its values (damaged, or stored with a filter this program lacks).");
    return values;
  }
  if (shape.size() == 2) {
    set_numeric_block(values, numbers, block_rows, block_columns, shape[0], shape[1], limits);
  } else {
    values.numbers = std::move(numbers);
    values.all = qint64(points) == total;
    if (shape.size() > 2) values.note = QStringLiteral("First values along the last axis.");
  }
  return values;
}

// Shared by every level of the recursion, so the limits on nodes and arrays hold for the whole
// file and not per group.
struct Walk {
  const DataLimits& limits;
  DataContent& content;
};

void walk_group(hid_t group, int parent, int depth, Walk& walk) {
  H5G_info_t info{};
  if (H5Gget_info(group, &info) < 0) return;
  for (hsize_t i = 0; i < info.nlinks; ++i) {
    if (int(walk.content.nodes.size()) >= walk.limits.nodes) {
      // Counts only the links left in this group, not what lies beneath them: stopping at link 5
      // of 20 adds 15. Each group further up meets the same test at its next link and adds its own
      // rest.
      walk.content.left_out += qsizetype(info.nlinks - i);
      return;
    }
    // The first call, without a buffer, returns the length without the closing NUL; the second
    // fills the name in. The lookups by position share one index and order, so that `i` means the
    // same link in each.
    const ssize_t length = H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, i, nullptr, 0, H5P_DEFAULT);
    if (length < 0 || length > 65535) continue;
    std::vector<char> name(std::size_t(length) + 1, '\0');
    H5Lget_name_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, i, name.data(), name.size(), H5P_DEFAULT);
    DataNode node;
    node.parent = parent;
    node.name = cut(QString::fromUtf8(name.data()));
    H5L_info_t link{};
    // A soft link may lead back up the tree or nowhere, and an external one into another file.
    if (H5Lget_info_by_idx(group, ".", H5_INDEX_NAME, H5_ITER_INC, i, &link, H5P_DEFAULT) < 0 ||
        link.type != H5L_TYPE_HARD) {
      // Soft and external links are named, not followed.
      node.kind = DataNode::Kind::group;
      node.attributes << (link.type == H5L_TYPE_EXTERNAL ? QStringLiteral("external link, not followed")
                                                         : QStringLiteral("soft link, not followed"));
      walk.content.nodes.push_back(node);
      continue;
    }
    Handle object(H5Oopen(group, name.data(), H5P_DEFAULT));
    if (!object) {
      node.attributes << QStringLiteral("cannot be opened");
      walk.content.nodes.push_back(node);
      continue;
    }
    node.attributes = attributes_of(object.id, walk.limits);
    const H5I_type_t kind = H5Iget_type(object.id);
    if (kind == H5I_GROUP) {
      node.kind = DataNode::Kind::group;
      // The group goes in before its members, so that they can name it as parent. Its index is
      // kept rather than a reference, because the recursion adds nodes and may move the vector's
      // storage.
      walk.content.nodes.push_back(node);
      const int index = int(walk.content.nodes.size()) - 1;
      // This limit also ends a loop of hard links, where a group contains one of the groups above
      // it.
      if (depth < walk.limits.depth) {
        walk_group(object.id, index, depth + 1, walk);
      } else {
        walk.content.nodes[std::size_t(index)].attributes << QStringLiteral("deeper groups are not shown");
      }
    } else if (kind == H5I_DATASET) {
      Handle type(H5Dget_type(object.id));
      Handle space(H5Dget_space(object.id));
      node.type = type_name(type.id);
      node.shape = dims_of(space.id);
      // Later datasets keep -1 and show only type and shape. One whose values were refused still
      // takes a place, as its note is stored there.
      if (int(walk.content.values.size()) < walk.limits.read_arrays) {
        node.values = int(walk.content.values.size());
        walk.content.values.push_back(read_values(object.id, type.id, node.shape, walk.limits, walk.content));
      }
      walk.content.nodes.push_back(node);
    } else {
      // Neither group nor dataset: a datatype stored in the file under its own name, which has no
      // values to read.
      node.type = QStringLiteral("named type");
      walk.content.nodes.push_back(node);
    }
  }
}

}  // namespace

QString read_hdf5(int handle, const QString& path, const DataLimits& limits, DataContent& content) {
  // Declared first, so it is released last, after the handles below have closed. The mutex is not
  // recursive: nothing called from here may lock it again.
  const std::lock_guard<std::mutex> lock(data_library_mutex());
  // Stops the library from printing its error stack; failures are noticed by return values
  // instead.
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  const QByteArray name = same_file(handle, path);
  // Zero means another kind of file and a negative result a failed check; both end here.
  if (H5Fis_hdf5(name.constData()) <= 0) return QStringLiteral("not an HDF5 file (or a damaged one)");
  // A reader takes no lock: a file another program holds open for writing still shows.
  Handle access(H5Pcreate(H5P_FILE_ACCESS));
  H5Pset_file_locking(access.id, false, true);
  Handle file(H5Fopen(name.constData(), H5F_ACC_RDONLY, access.id));
  if (!file) return QStringLiteral("the HDF5 library cannot open it (damaged or cut short?)");
  Handle root(H5Gopen2(file.id, "/", H5P_DEFAULT));
  if (!root) return QStringLiteral("its root group cannot be read");
  DataNode top;
  top.kind = DataNode::Kind::group;
  top.name = QStringLiteral("/");
  top.attributes = attributes_of(root.id, limits);
  // The root has to land at index 0, which walk_group gets as the parent, so `content.nodes` must
  // be empty on entry.
  content.nodes.push_back(top);
  Walk walk{limits, content};
  walk_group(root.id, 0, 1, walk);
  return {};
}

}  // namespace dorv::desktop

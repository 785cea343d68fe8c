#pragma once
// HDF5 files through the HDF5 library: the tree of groups and datasets,
// each with its attributes, and the first values of the first datasets.
#include <QString>

#include "desktop/lib/preview_formats/data_content.hpp"

namespace dorv::desktop {

// Reads the HDF5 file opened as `handle` at `path`; an empty text, else why not.
QString read_hdf5(int handle, const QString& path, const DataLimits& limits, DataContent& content);

}  // namespace dorv::desktop

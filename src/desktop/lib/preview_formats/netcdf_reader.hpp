#pragma once
// NetCDF files (classic and netCDF-4) through the NetCDF library: groups,
// variables with their dimensions and attributes, and the first values.
#include <QString>

#include "desktop/lib/preview_formats/data_content.hpp"

namespace dorv::desktop {

// Reads the NetCDF file opened as `handle` at `path`; an empty text, else why not.
QString read_netcdf(int handle, const QString& path, const DataLimits& limits, DataContent& content);

}  // namespace dorv::desktop

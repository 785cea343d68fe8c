#pragma once
// The readers of research data files, chosen by the file's suffix. Each
// is given the file already opened (so a regular file) and reads within
// DataLimits; none throws.
#include <QFile>
#include <QString>

#include "desktop/lib/preview_formats/data_content.hpp"

namespace dorv::desktop {

// Whether a file with this suffix (lower case) is read by one of them.
bool is_data_format(const QString& suffix);

// Reads `file` (at `path`) into `content`; an empty text, else a sentence
// naming the file and saying why it cannot be shown.
QString read_data_format(const QString& suffix, QFile& file, const QString& path, const DataLimits& limits,
                         DataContent& content);

}  // namespace dorv::desktop

#pragma once
// Multi-page images (TIFF) through Qt's image plugins: how many pages, and
// one page decoded at a time, no larger than it is shown.
#include <QFile>
#include <QImage>
#include <QString>

#include "desktop/lib/preview_formats/data_content.hpp"

namespace dorv::desktop {

// Counts the pages of the image in `file` and decodes the first; an empty
// text, else why not.
QString read_image_pages(QFile& file, const DataLimits& limits, DataContent& content);

// Decodes page `page` (from 0) of the image at `path`, opening nothing but
// a regular file; a null image and `problem` set when it cannot.
QImage read_image_page(const QString& path, int page, const DataLimits& limits, QSize* natural, QString* problem);

}  // namespace dorv::desktop

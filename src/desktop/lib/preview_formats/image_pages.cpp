/*
 * Decodes TIFF pages with Qt's image reader, one at a time and scaled down to a limit. One entry
 * point counts the pages of an open file and decodes the first; the other opens a path again for a
 * single page, so no state is kept between calls. Both end in the same decode step, which reports
 * failure as a null image with a text.
 */
#include "desktop/lib/preview_formats/image_pages.hpp"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dorv::desktop {

namespace {

QImage decode(QImageReader& reader, int page, const DataLimits& limits, QSize* natural, QString* problem) {
  if (page > 0 && !reader.jumpToImage(page)) {
    *problem = QStringLiteral("there is no page %1").arg(page + 1);
    return {};
  }
  // The size is asked after the jump, since pages of one file may differ in size.
  const QSize side = reader.size();
  if (natural != nullptr) *natural = side;
  // The scaled size must be set before read(). With a limit of 1000, a page of 4000 by 2000
  // decodes to 1000 by 500.
  if (side.width() > limits.page_side || side.height() > limits.page_side) {
    reader.setScaledSize(side.scaled(limits.page_side, limits.page_side, Qt::KeepAspectRatio));
  }
  QImage image = reader.read();
  if (image.isNull()) *problem = reader.errorString();
  if (natural != nullptr && !natural->isValid()) *natural = image.size();
  return image;
}

}  // namespace

QString read_image_pages(QFile& file, const DataLimits& limits, DataContent& content) {
  QImageReader reader(&file, "tiff");
  // Asked before canRead(), so that a missing plugin is not reported as a damaged file.
  if (!QImageReader::supportedImageFormats().contains("tiff")) {
    return QStringLiteral("no TIFF plugin is installed (Debian's qt6-image-formats-plugins)");
  }
  if (!reader.canRead()) return QStringLiteral("not a TIFF image (or a damaged one)");
  content.form = DataContent::Form::pages;
  content.format = QStringLiteral("TIFF");
  const int count = reader.imageCount();
  // A count of 0 still gives one page, as the first is tried anyway.
  content.page_count = std::clamp(count, 1, limits.max_pages);
  content.pages_counted = count <= limits.max_pages;
  QString problem;
  content.page = decode(reader, 0, limits, &content.page_size, &problem);
  if (content.page.isNull()) return QStringLiteral("cannot decode its first page: ") + problem;
  return {};
}

QImage read_image_page(const QString& path, int page, const DataLimits& limits, QSize* natural, QString* problem) {
  QFile file;
#ifndef _WIN32
  // O_NONBLOCK keeps the open from hanging on a FIFO, and fstat on the descriptor checks the very
  // file that is then read.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    *problem = QStringLiteral("%1 is no regular file that can be read").arg(path);
    return {};
  }
  // From here `file` owns the descriptor and closes it; after a failed open it must be closed by
  // hand.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    *problem = file.errorString();
    return {};
  }
#else
  if (!QFileInfo(path).isFile()) {
    *problem = QStringLiteral("%1 is no regular file").arg(path);
    return {};
  }
  file.setFileName(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *problem = file.errorString();
    return {};
  }
#endif
  QImageReader reader(&file, "tiff");
  return decode(reader, page, limits, natural, problem);
}

}  // namespace dorv::desktop

#include "desktop/lib/icons.hpp"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The resources of a static library are registered only when asked for.
static void register_icon_resources() { Q_INIT_RESOURCE(icons); }

namespace dorv::desktop {

QIcon icon(const QString& name) {
  static const bool registered = (register_icon_resources(), true);
  (void)registered;
  // Drawn once per name: a large tree asks for the same few icons thousands
  // of times. Icons are made on the GUI thread only.
  static QHash<QString, QIcon> drawn;
  if (auto found = drawn.constFind(name); found != drawn.constEnd()) return *found;
  const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
  if (!QFile::exists(path)) return {};
  QSvgRenderer renderer(path);
  QIcon out;
  // Rendered here at the usual sizes, so no image plug-in is needed.
  for (int size : {16, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    out.addPixmap(pixmap);
  }
  drawn.insert(name, out);
  return out;
}

}  // namespace dorv::desktop

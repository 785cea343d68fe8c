/*
 * Builds the main window's title from a project root, cutting long paths from the left.
 */
#include "desktop/interface/window_title.hpp"

namespace dorv::desktop {

QString shortened_root(const QString& root, core::Os os) {
  if (root.size() <= 75) return root;
  const QString tail = root.right(72);
  qsizetype separator = tail.indexOf(QLatin1Char('/'));
  if (os == core::Os::windows) {
    const qsizetype backslash = tail.indexOf(QLatin1Char('\\'));
    // On Windows the earlier of the two separators wins; elsewhere a backslash is an ordinary file
    // name character.
    if (backslash >= 0 && (separator < 0 || backslash < separator)) separator = backslash;
  }
  return QStringLiteral("...") + (separator >= 0 ? tail.mid(separator) : tail);
}

QString window_title_for_root(const QString& root, core::Os os) {
  return QStringLiteral("Dorv Desktop | ") + shortened_root(root, os);
}

}  // namespace dorv::desktop

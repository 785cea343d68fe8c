/*
 * Builds the main window's title by plain string work: the project title wraps the root title,
 * which wraps the shortened path.
 */
#include "desktop/interface/window_title.hpp"

namespace dorv::desktop {

QString shortened_root(const QString& root, core::Os os) {
  if (root.size() <= 75) return root;
  const QString tail = root.right(72);
  qsizetype separator = tail.indexOf(QLatin1Char('/'));
  if (os == core::Os::windows) {
    const qsizetype backslash = tail.indexOf(QLatin1Char('\\'));
    // A Windows path may mix both separators, so the earlier one wins; elsewhere a backslash can
    // be part of a folder name.
    if (backslash >= 0 && (separator < 0 || backslash < separator)) separator = backslash;
  }
  // At most 3 + 72 = 75 characters, the same limit as for a root kept whole.
  return QStringLiteral("...") + (separator >= 0 ? tail.mid(separator) : tail);
}

QString window_title_for_root(const QString& root, core::Os os) {
  return QStringLiteral("Dorv Desktop | ") + shortened_root(root, os);
}

QString window_title_for_project(const QString& name, const QString& root, core::Os os) {
  QString line = name.simplified();
  // Other control characters would show as boxes or nothing.
  for (QChar& c : line) {
    if (c.category() == QChar::Other_Control) c = QLatin1Char(' ');
  }
  // Replaced characters can leave runs of spaces, or nothing else, so this comes before the empty
  // test.
  line = line.simplified();
  if (line.isEmpty()) return window_title_for_root(root, os);
  return line + QStringLiteral(" | ") + window_title_for_root(root, os);
}

}  // namespace dorv::desktop

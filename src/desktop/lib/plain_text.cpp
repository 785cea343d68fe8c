#include "desktop/lib/plain_text.hpp"

#include <QLabel>
#include <QTextDocument>

namespace dorv::desktop {

QLabel* plain_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  set_plain(label);
  label->setText(text);
  return label;
}

void set_plain(QLabel* label) { label->setTextFormat(Qt::PlainText); }

QString plain_tooltip(const QString& text) {
  // QToolTip has no plain-text mode: text it would take for HTML goes in
  // escaped, as HTML that spells the text out. Normal white space lets a
  // long tooltip wrap.
  if (!Qt::mightBeRichText(text)) return text;
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

}  // namespace dorv::desktop

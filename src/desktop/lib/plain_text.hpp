#pragma once
// Project text (names, types, tags, descriptions, metadata, paths, messages)
// shown as it was typed. Qt reads a label's or a tooltip's text as HTML when
// it looks like HTML, so a name such as `<img src="/x.png">` would show a
// local picture instead of its letters.
#include <QString>

class QLabel;
class QWidget;

namespace dorv::desktop {

// A label that shows `text` letter for letter.
QLabel* plain_label(const QString& text = QString(), QWidget* parent = nullptr);

// Makes an existing label show its text letter for letter.
void set_plain(QLabel* label);

// A tooltip text that shows `text` letter for letter: unchanged when Qt would
// not read it as HTML, escaped (line breaks kept, runs of spaces shown as one)
// when it would.
QString plain_tooltip(const QString& text);

}  // namespace dorv::desktop

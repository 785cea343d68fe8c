#pragma once
// A resource's notes, as a list; a placeholder until notes are listed here.
#include <QWidget>

namespace dorv::desktop {

class DorvNotes : public QWidget {
  Q_OBJECT

 public:
  explicit DorvNotes(QWidget* parent = nullptr);
};

}  // namespace dorv::desktop

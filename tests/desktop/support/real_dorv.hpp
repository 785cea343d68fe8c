#pragma once
// A folder first on PATH holding the build's `dorv`, for tests that run real
// analyses; the interactive shell starts from a home without start-up files.
#include <QByteArray>
#include <QFile>
#include <QString>

#include "support/gui_support.hpp"

namespace dorv::desktop::testing {

class RealDorvOnPath {
 public:
#ifdef DORV_PROGRAM
  RealDorvOnPath() : RealDorvOnPath(QStringLiteral(DORV_PROGRAM)) {}
#endif
  explicit RealDorvOnPath(const QString& program) : old_path_(qgetenv("PATH")), old_home_(qgetenv("HOME")) {
    QFile::link(program, folder_.file("dorv"));
    qputenv("PATH", folder_.path().toUtf8() + ':' + old_path_);
    qputenv("HOME", folder_.path().toUtf8());
  }
  ~RealDorvOnPath() {
    qputenv("PATH", old_path_);
    qputenv("HOME", old_home_);
  }
  RealDorvOnPath(const RealDorvOnPath&) = delete;
  RealDorvOnPath& operator=(const RealDorvOnPath&) = delete;

  // Replaces `dorv` with a shell script.
  void fake(const QByteArray& body) const {
    QFile::remove(folder_.file("dorv"));
    folder_.write("dorv", "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(folder_.file("dorv"), QFile::permissions(folder_.file("dorv")) | QFile::ExeOwner);
  }

 private:
  TempFolder folder_;
  QByteArray old_path_;
  QByteArray old_home_;
};

}  // namespace dorv::desktop::testing

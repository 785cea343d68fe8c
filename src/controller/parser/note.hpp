#pragma once
// One file of a resource's `_notes` folder, as the desktop shows it.
#include <chrono>
#include <string>

#include "core/json.hpp"

namespace dorv::controller {

class Note {
 public:
  explicit Note(std::string path);

  const std::string& id() const { return id_; }
  // The file's name, extension included.
  const std::string& title() const { return title_; }
  // The file's status-change time (creation time on Windows).
  std::chrono::system_clock::time_point created() const { return created_; }
  // Local date-time "YYYY-MM-DD HH:MM:SS", with ".ffffff" when the
  // microseconds are not zero.
  std::string created_text() const;
  // The whole file, read anew at each call.
  std::string content() const;

  // {title, created, content}; the content is read now.
  core::Json asdict() const;

 private:
  friend class StandardResource;  // has the time from the walk's listing
  Note(std::string path, std::chrono::system_clock::time_point created);
  std::string id_;
  std::string title_;
  std::chrono::system_clock::time_point created_;
};

}  // namespace dorv::controller

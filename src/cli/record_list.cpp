/*
 * Builds a JSON list of records in a caller's buffer and passes the text on in pieces; whatever is
 * left in the buffer at the end is for the caller to write.
 */
#include "cli/record_list.hpp"

#include "cli/json_report.hpp"

namespace dorv::cli {

void flush_if_large(std::string& buffer, std::ostream& out) {
  // The limit is 1,048,576 bytes.
  if (buffer.size() < (1u << 20)) return;
  out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  buffer.clear();
}

void append_records(const std::vector<store::LocalCollection::ObjectPtr>& objects, std::string& buffer,
                    std::ostream& out) {
  if (objects.empty()) {
    buffer += "[]";
    return;
  }
  buffer += "[";
  // The first item gets a bare line break and later ones a comma before it, so no comma trails.
  const char* object_separator = "\n";
  for (const auto& object : objects) {
    buffer += object_separator;
    buffer += "        {";
    const char* key_separator = "\n";
    for (const std::string& key : object->keys()) {
      buffer += key_separator;
      buffer += "            ";
      append_json(core::Json(key), 0, buffer);
      buffer += ": ";
      // Level 3 matches the 12 spaces before the key, at four per level.
      append_json(object->at(key), 3, buffer);
      key_separator = ",\n";
    }
    buffer += "\n        }";
    object_separator = ",\n";
    // Tested between whole objects, so the buffer can pass the limit by one object.
    flush_if_large(buffer, out);
  }
  buffer += "\n    ]";
}

}  // namespace dorv::cli

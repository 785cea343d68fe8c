#pragma once
// An Asset of the desktop's project tree.
#include <string>

#include "controller/enums.hpp"
#include "controller/parser/standard_resource.hpp"

namespace dorv::format {
class OpenFolder;
}

namespace dorv::controller {

class Asset : public StandardResource {
 public:
  explicit Asset(std::string id);

  // As stored (any path form), null when absent.
  core::Json file;
  core::Json creator;
  // An empty or null stored value gives `user`; other values outside the
  // table raise core::ValueError.
  CreatorType creator_type = CreatorType::user;

  void reload() override;

 protected:
  // The resource's view, then file, creator, creator_type.
  core::Json make_view() const override;

 private:
  friend class Container;  // builds its Assets from its walk
  Asset(std::string id, const format::OpenFolder& folder, bool has_notes_folder);
  void read_asset_fields();
};

}  // namespace dorv::controller

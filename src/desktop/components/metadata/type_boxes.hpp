#pragma once
// The three typed combo boxes of the forms, for callers that use several.
#include "desktop/components/metadata/container_preview_combo_box.hpp"
#include "desktop/components/metadata/metadata_type_combo_box.hpp"
#include "desktop/components/metadata/path_type_combo_box.hpp"

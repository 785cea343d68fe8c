#pragma once
// Every operation the desktop performs on project files.
#include "controller/resource_ops/choices.hpp"
#include "controller/resource_ops/classify.hpp"
#include "controller/resource_ops/create.hpp"
#include "controller/resource_ops/exclude_duplicate.hpp"
#include "controller/resource_ops/form_save.hpp"
#include "controller/resource_ops/ids.hpp"
#include "controller/resource_ops/move_file.hpp"
#include "controller/resource_ops/properties.hpp"
#include "controller/resource_ops/reading.hpp"
#include "controller/resource_ops/rename.hpp"
#include "controller/resource_ops/save.hpp"
#include "controller/resource_ops/scripts.hpp"

#pragma once
// The controller's refusal of an operation; its message is shown as is.
#include "core/errors.hpp"

namespace dorv::controller {

class DorvError : public core::DorvError {
 public:
  using core::DorvError::DorvError;
};

}  // namespace dorv::controller

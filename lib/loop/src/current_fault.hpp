#pragma once
// The fault being handled, as the loop reports it (internal to the loop).

#include <string>

#include <vantor/loop/core.hpp>

namespace vantor::loop::detail {

// Call inside a catch block only: the exception being handled, with the
// stack recorded where it was thrown, as coming from `origin`.
Fault currentFault(std::string origin);

}  // namespace vantor::loop::detail

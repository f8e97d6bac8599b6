// Cutting shared by the width rule and the outside text's rows.
#pragma once

#include <string_view>

#include "vantor/text/text.hpp"

namespace vantor::text::detail {

// truncation(), for a line that may go on past the bytes given (`goesOn`):
// then it is never whole, and the tail always follows what fits before it.
Truncation truncationOf(std::string_view line, int width, std::string_view tail, bool goesOn);

}  // namespace vantor::text::detail

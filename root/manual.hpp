#pragma once
// What vantor's manual page says beyond its help texts: the keys (from the
// key maps, with their help texts), the environment variables the program
// reads, and its exit statuses.

#include <vector>

#include <vantor/cli/man_page.hpp>

namespace vantor::root {

std::vector<cli::ManSection> manualSections();

}  // namespace vantor::root

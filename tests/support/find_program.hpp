#pragma once
// Where a program the tests run beside the project's own (a shell, a
// compiler) is found on PATH.

#include <string>

namespace vantor::test_support {

// The program `name` on PATH, or empty when no folder on it holds an
// executable of that name.
std::string findProgram(const std::string& name);

}  // namespace vantor::test_support

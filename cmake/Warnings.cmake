# Warnings for the project's own code only: linked PRIVATE, so they never reach
# the headers of dependencies or of code that embeds the facilities.
add_library(vantor_warnings INTERFACE)
add_library(vantor::warnings ALIAS vantor_warnings)
target_compile_options(vantor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wimplicit-fallthrough -Werror
  # GCC 12 reports std::string concatenation at -O2 as an overlapping memcpy,
  # a known false positive in libstdc++'s inlined code.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
# -Wnull-dereference is left out: at -O2 it flags libstdc++ internals that
# cannot be null.

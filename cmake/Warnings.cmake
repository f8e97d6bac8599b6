# Warnings for the project's own code only: linked PRIVATE, so they never reach
# the headers of dependencies or of code that embeds the facilities. As
# errors only with VANTOR_WERROR (on in the presets, so in CI): a packager's
# or a consumer's newer compiler that adds a warning must not break their build.
option(VANTOR_WERROR "Treat warnings in vantor's own code as errors" OFF)
add_library(vantor_warnings INTERFACE)
add_library(vantor::warnings ALIAS vantor_warnings)
target_compile_options(vantor_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wimplicit-fallthrough
  $<$<BOOL:${VANTOR_WERROR}>:-Werror>
  # GCC 12 reports std::string concatenation at -O2 as an overlapping memcpy,
  # a known false positive in libstdc++'s inlined code.
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
# -Wnull-dereference is left out: at -O2 it flags libstdc++ internals that
# cannot be null.

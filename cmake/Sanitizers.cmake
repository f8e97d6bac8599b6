# Sanitizers apply to everything built here (also the tests), so that the
# instrumented code and its callers agree.
if(VANTOR_SANITIZE)
  set(_vantor_san_flags -fsanitize=${VANTOR_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_compile_options(${_vantor_san_flags})
  add_link_options(${_vantor_san_flags})
endif()

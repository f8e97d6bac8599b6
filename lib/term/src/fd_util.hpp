#pragma once
// Small descriptor helpers shared by the terminal, the reader, the waits and
// the signal pipe.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

namespace vantor::term::detail {

// strerror_r comes in two forms: POSIX's returns a status and fills the
// buffer, GNU's returns the text. Overloads take whichever the system has.
inline std::string strerrorText(int status, const char* buffer) { return status == 0 ? buffer : ""; }
inline std::string strerrorText(const char* text, const char* /*buffer*/) {
  return text != nullptr ? text : "";
}

// The system's text for an errno value, safe from any thread (strerror
// itself may share one buffer between threads).
inline std::string reason(int code) {
  std::array<char, 256> buffer{};
  std::string text = strerrorText(::strerror_r(code, buffer.data(), buffer.size()), buffer.data());
  return text.empty() ? std::string("unknown error") : text;
}

// A pipe whose two ends are non-blocking and closed on exec (pipe2 is not
// portable, so fcntl afterwards). False with errno set on failure.
inline bool makePipe(int ends[2]) {
  if (::pipe(ends) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    const int flags = ::fcntl(ends[i], F_GETFL);
    if (flags == -1 || ::fcntl(ends[i], F_SETFL, flags | O_NONBLOCK) == -1 ||
        ::fcntl(ends[i], F_SETFD, FD_CLOEXEC) == -1) {
      const int saved = errno;
      ::close(ends[0]);
      ::close(ends[1]);
      errno = saved;
      return false;
    }
  }
  return true;
}

}  // namespace vantor::term::detail

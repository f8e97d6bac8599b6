#pragma once
// Small descriptor helpers shared by the reader and the signal pipe.

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace vantor::term::detail {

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

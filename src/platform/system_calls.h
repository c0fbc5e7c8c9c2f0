// The system calls of the platform layer, made so that a signal handled
// meanwhile never fails one: every call that can be interrupted (EINTR) is
// made again, and a close is never made twice.
#pragma once

#include <errno.h>
#include <unistd.h>

namespace zelt {

// Makes `call` (a system call or a libc wrapper of one, returning a negative
// number on failure with errno set) again for as long as it fails with EINTR.
// Returns its last result, errno as that call left it.
template <typename Call>
auto retry_interrupted(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Closes `fd`.  True when the close succeeded; false, errno set, when it
// reported an error (a delayed write error, as NFS gives).  An interrupted
// close (EINTR) counts as done and is not made again: Linux releases the
// descriptor before it returns EINTR, so a second close could close a file
// that another open has been given the number of meanwhile.
inline bool close_descriptor(int fd) { return ::close(fd) == 0 || errno == EINTR; }

}  // namespace zelt

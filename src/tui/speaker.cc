#include "tui/speaker.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__)
#include <linux/kd.h>
#endif

namespace {
// The PC's timer clock; a tone of f Hz divides it by f.
constexpr unsigned long kTimerHz = 1193180;
}  // namespace

ConsoleSpeaker::ConsoleSpeaker(int fd) : fd_(fd) {
#if defined(__linux__)
  // A virtual console answers KDGKBTYPE; silencing it proves KIOCSOUND works.
  char type = 0;
  plays_tones_ = fd_ >= 0 && ioctl(fd_, KDGKBTYPE, &type) == 0 && ioctl(fd_, KIOCSOUND, 0) == 0;
#endif
}

ConsoleSpeaker::~ConsoleSpeaker() { stop_tone(); }

void ConsoleSpeaker::start_tone(unsigned hz) {
#if defined(__linux__)
  if (!plays_tones_) return;
  unsigned long divisor = hz > 18 ? kTimerHz / hz : 0;
  ioctl(fd_, KIOCSOUND, divisor);
#else
  (void)hz;
#endif
}

void ConsoleSpeaker::stop_tone() {
#if defined(__linux__)
  if (plays_tones_) ioctl(fd_, KIOCSOUND, 0);
#endif
}

void ConsoleSpeaker::ring_bell() {
  if (fd_ < 0) return;
  const char bell = '\a';
  while (write(fd_, &bell, 1) < 0 && errno == EINTR) {
  }
}

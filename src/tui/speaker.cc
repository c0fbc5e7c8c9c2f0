#include "tui/speaker.h"

#include "platform/tty.h"

namespace zelt {

namespace {
// The PC's timer clock; a tone of f Hz divides it by f.
constexpr unsigned long kTimerHz = 1193180;
}  // namespace

// Silencing a virtual console proves that its tones can play.
ConsoleSpeaker::ConsoleSpeaker(int fd)
    : fd_(fd), plays_tones_(fd >= 0 && tty_is_console(fd) && tty_tone(fd, 0)) {}

ConsoleSpeaker::~ConsoleSpeaker() { stop_tone(); }

void ConsoleSpeaker::start_tone(unsigned hz) {
  if (!plays_tones_) return;
  tty_tone(fd_, hz > 18 ? kTimerHz / hz : 0);
}

void ConsoleSpeaker::stop_tone() {
  if (plays_tones_) tty_tone(fd_, 0);
}

void ConsoleSpeaker::ring_bell() {
  if (fd_ < 0) return;
  tty_write_now(fd_, "\a", 1);
}

}  // namespace zelt

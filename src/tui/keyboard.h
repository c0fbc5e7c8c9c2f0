// Keys typed at the console, read without echo.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace zelt {

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key already typed (its character code 0-255), or -1 when none is
  // waiting.  Never blocks.
  virtual int poll_key() = 0;
  // Waits at most `ms` milliseconds for a key; the key, or -1 after the time.
  virtual int wait_key(std::uint32_t ms) = 0;
  // Waits for a key as long as it takes (keys typed earlier count); -1 only
  // when there is no keyboard at all.
  virtual int read_key() = 0;
};

// The keyboard of a run without a controlling terminal: no key ever comes, a
// timed wait lasts its whole time, an untimed wait returns -1 at once.
class HeadlessKeyboard : public Keyboard {
 public:
  explicit HeadlessKeyboard(Clock& clock) : clock_(clock) {}
  int poll_key() override { return -1; }
  int wait_key(std::uint32_t ms) override {
    clock_.sleep_ms(ms);
    return -1;
  }
  int read_key() override { return -1; }

 private:
  Clock& clock_;
};

}  // namespace zelt

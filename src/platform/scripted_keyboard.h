// Fakes for tests of code that waits: a clock that moves only when asked and
// a keyboard whose keys arrive at given times on that clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "platform/clock.h"
#include "tui/keyboard.h"

// A monotonic clock at a set time; sleep_ms moves it on at once.
class ManualClock : public Clock {
 public:
  LocalTime local_now() override { return LocalTime{2026, 12, 22, 3, 0, 0}; }
  std::uint64_t monotonic_ms() override { return now_ms; }
  void sleep_ms(std::uint32_t ms) override {
    now_ms += ms;
    slept_ms += ms;
  }

  std::uint64_t now_ms = 1'000'000;
  std::uint64_t slept_ms = 0;  // the sum of every sleep, for checking timing
};

// Keys typed at set times of a ManualClock.  A wait moves the clock on to the
// next key or to its end, whichever comes first.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(ManualClock& clock) : clock_(clock) {}

  // A key typed `after_ms` milliseconds from now (0: already waiting).
  void type(int key, std::uint64_t after_ms = 0);
  // Called at the start of every wait (timed or not), e.g. to look at the
  // screen while a box shows.
  std::function<void()> on_wait;

  int poll_key() override;
  int wait_key(std::uint32_t ms) override;
  int read_key() override;

  int waits = 0;  // how many wait_key / read_key calls were made
  std::size_t keys_left() const { return keys_.size(); }

 private:
  int take_due();
  ManualClock& clock_;
  std::deque<std::pair<std::uint64_t, int>> keys_;  // (time, key), in time order
};

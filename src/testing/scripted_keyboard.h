// A keyboard for tests of code that waits: its keys arrive at given times of
// a FakeClock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "testing/fake_clock.h"
#include "tui/keyboard.h"

namespace zelt {

// Keys typed at set times of a FakeClock.  A wait moves the clock on to the
// next key or to its end, whichever comes first.
class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(FakeClock& clock) : clock_(clock) {}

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
  FakeClock& clock_;
  std::deque<std::pair<std::uint64_t, int>> keys_;  // (time, key), in time order
};

}  // namespace zelt

// A clock that moves only when the code under test waits: sleep_ms moves it
// on at once, and a ScriptedKeyboard moves it to the next key.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace zelt {

class FakeClock : public Clock {
 public:
  LocalTime local_now() override { return now; }
  std::uint64_t monotonic_ms() override { return now_ms; }
  void sleep_ms(std::uint32_t ms) override {
    now_ms += ms;
    slept_ms += ms;
  }

  LocalTime now{1994, 12, 31, 23, 59, 59};  // what local_now answers
  std::uint64_t now_ms = 1'000'000;         // the monotonic time
  std::uint64_t slept_ms = 0;               // the sum of every sleep, for checking timing
};

}  // namespace zelt

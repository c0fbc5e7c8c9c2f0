// The local date and time, and a monotonic clock for waits.
#pragma once

#include <cstdint>

namespace zelt {

struct LocalTime {
  int year = 0;   // e.g. 2026
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time now.
  virtual LocalTime local_now() = 0;
  // Milliseconds from an arbitrary start; never goes back.
  virtual std::uint64_t monotonic_ms() = 0;
  // Sleeps for `ms` milliseconds.
  virtual void sleep_ms(std::uint32_t ms) = 0;
};

// The machine's clock.
class SystemClock : public Clock {
 public:
  LocalTime local_now() override;
  std::uint64_t monotonic_ms() override;
  void sleep_ms(std::uint32_t ms) override;
};

}  // namespace zelt

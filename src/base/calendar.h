// Dates of the Gregorian calendar as a nodelist names them: a year and a day
// of that year (the day number of a list's name and header, 1-366).  Every
// reckoning of weeks goes through here, so that the week before day 7 of a
// year is day 365 of the year before, or 366 after a leap year, whatever
// year the run's clock shows.
#pragma once

#include <compare>

namespace zelt {

// A day: a year and a day number of that year.  Ordered by date.  A day
// number outside 1-366 (a plain nodediff named NODEDIFF.752) still orders
// by its number within its year.
struct WeekKey {
  int year = 0;
  int day = 0;
  auto operator<=>(const WeekKey&) const = default;
};

// How many days a year has, by two rules for two kinds of day number:
// - A day number met without its year (a file name's three digits, a
//   header that names no year, a day placed before its year is chosen) is
//   a day of some year when it lies in 1 to kMostDaysInYear: 366 may be the
//   last day of a leap year, and which year is not known yet.  Above it,
//   three digits are no day (NODEDIFF.752, a 7z archive's extension).
// - A day of a known year (a header's date, a week reckoned from one, the
//   run's clock) lies in 1 to days_in_year(year): 366 only in a leap year
//   by the Gregorian rule.  Every count of days across a year's end uses it.
inline constexpr int kMostDaysInYear = 366;

// True for a leap year by the Gregorian rule: divisible by 4, and not by 100
// unless by 400 (2000 and 2024 are, 2100 is not).
constexpr bool is_leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// kMostDaysInYear (366) for a leap year, otherwise 365.
constexpr int days_in_year(int year) { return is_leap_year(year) ? kMostDaysInYear : 365; }

// The date `days` days before `date` (after it for a negative count), its
// day carried across the turn of as many years as it takes.  `date.day`
// must lie in 1-366.
constexpr WeekKey days_before(WeekKey date, int days) {
  int year = date.year;
  int day = date.day - days;
  while (day < 1) {
    --year;
    day += days_in_year(year);
  }
  while (day > days_in_year(year)) {
    day -= days_in_year(year);
    ++year;
  }
  return {year, day};
}

// The number of days from `earlier` to `later` (negative when `later` lies
// before it).  Both days must lie in 1-366.
constexpr int days_between(WeekKey earlier, WeekKey later) {
  int days = later.day - earlier.day;
  for (int y = earlier.year; y < later.year; ++y) days += days_in_year(y);
  for (int y = later.year; y < earlier.year; ++y) days -= days_in_year(y);
  return days;
}

// The day of the year of a calendar date (month 1-12, day of the month
// 1-31): 1 January is 1, 31 December 365 or 366.  A month outside 1-12
// gives 366.
constexpr int day_of_year(int year, int month, int day_of_month) {
  constexpr int kBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  if (month < 1 || month > 12) return 366;
  return kBefore[month - 1] + day_of_month + (month > 2 && is_leap_year(year) ? 1 : 0);
}

}  // namespace zelt

// Lists and nodediffs with real headers for the tests of weeks: a list's
// header names its network, weekday, date and day number and carries the
// right CRC, as a network's lists do.
#pragma once

#include <cstdio>
#include <string>

#include "base/calendar.h"
#include "testing/reference_crc.h"
#include "testing/stored_zip.h"

namespace zelt {

// The month (1-12) and day of the month of day `day` of `year`.
inline void month_and_day(int year, int day, int& month, int& day_of_month) {
  month = 12;
  while (month > 1 && day_of_year(year, month, 1) > day) --month;
  day_of_month = day - day_of_year(year, month, 1) + 1;
}

// The list of `net` for day `day` of `year`: ";A Test Nodelist for Friday,
// December 18, 2026 -- Day number 352 : 12345", then one line that names the
// day (and `variant`, for another issue of the same week).
inline std::string dated_list(int year, int day, const std::string& net = "Test",
                              const std::string& variant = "") {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  static const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  int month = 0, dom = 0;
  month_and_day(year, day, month, dom);
  // 1 January 2023 was a Sunday.
  const int weekday = ((days_between({2023, 1}, {year, day}) % 7) + 7) % 7;
  char day_digits[8];
  std::snprintf(day_digits, sizeof day_digits, "%03d", day);
  const std::string body = ",1,Node_" + std::to_string(year) + "_" + day_digits + variant + "\r\n";
  char header[160];
  std::snprintf(header, sizeof header,
                ";A %s Nodelist for %s, %s %d, %d -- Day number %s : %05u\r\n", net.c_str(),
                kWeekdays[weekday], kMonths[month - 1], dom, year, day_digits,
                static_cast<unsigned>(reference_crc(body)));
  return header + body;
}

// The first line of `list`, its line feed included.
inline std::string first_line_of(const std::string& list) {
  return list.substr(0, list.find('\n') + 1);
}

// The nodediff that makes the two-line list `to` from the two-line list
// `from`: its first line is `from`'s header.
inline std::string dated_diff(const std::string& from, const std::string& to) {
  return first_line_of(from) + "D2\r\nA2\r\n" + to;
}

// A zip of one stored member.
inline std::string zip_of(const std::string& member, const std::string& data) {
  return stored_zip({{member, data}});
}

}  // namespace zelt

// The rules of one field or one flag of a nodelist's data line, each a small
// pure function over the field's bytes.  The line pass (check/list_check.h)
// splits the line and asks these; what they find becomes a Problem there.
//
// A data line is Keyword,Number,Name,Location,Sysop,Phone,Speed[,Flag...]
// (FTS-5000 5.3); its flags are FTS-5001's.
#pragma once

#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "check/problem.h"
#include "text/ascii.h"

namespace zelt {

// What an entry is, by its keyword field: a plain node (the field empty) or
// one of the seven keywords.
enum class Keyword { NODE, ZONE, REGION, HOST, HUB, PVT, HOLD, DOWN };

// The name of each Keyword, in the enum's order: "node" for NODE, then
// "Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down".
inline constexpr std::string_view kKeywordNames[] = {"node", "Zone", "Region", "Host",
                                                     "Hub",  "Pvt",  "Hold",   "Down"};
static_assert(std::size(kKeywordNames) == static_cast<std::size_t>(Keyword::DOWN) + 1);

// The keyword of `field`, its letters compared case-blind (a-z); empty is
// NODE.  Nullopt for any other text.
inline std::optional<Keyword> keyword_of(std::string_view field) {
  if (field.empty()) return Keyword::NODE;
  const char first = fold_a_z(field[0]);
  for (int k = static_cast<int>(Keyword::ZONE); k <= static_cast<int>(Keyword::DOWN); ++k) {
    const std::string_view name = kKeywordNames[k];
    if (fold_a_z(name[0]) == first && names_equal_case_blind(field, name)) {
      return static_cast<Keyword>(k);
    }
  }
  return std::nullopt;
}

// "Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down"; "node" for NODE.
inline const char* keyword_name(Keyword keyword) {
  return kKeywordNames[static_cast<int>(keyword)].data();
}

// The value of a number field: decimal digits only (leading zeros allowed)
// whose value is 1 to 32767.  Nullopt for anything else.
inline std::optional<int> entry_number(std::string_view field) {
  if (field.empty()) return std::nullopt;
  std::size_t first = 0;
  while (first + 1 < field.size() && field[first] == '0') ++first;
  if (field.size() - first > 5) return std::nullopt;
  int value = 0;
  for (std::size_t i = first; i < field.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(field[i]) - '0';
    if (digit > 9) return std::nullopt;
    value = value * 10 + static_cast<int>(digit);
  }
  if (value < 1 || value > 32767) return std::nullopt;
  return value;
}

// True for the phone of a system without one: "-Unpublished-", its letters
// compared case-blind.
inline bool unpublished_phone(std::string_view field) {
  return field == "-Unpublished-" || names_equal_case_blind(field, "-Unpublished-");
}

// True for a listed phone number: 3 to 29 characters of digits and dashes,
// at least two parts of digits, each dash between two of them
// ("1-800-555-0100", "49-30-1234").
inline bool listed_phone(std::string_view field) {
  if (field.size() < 3 || field.size() > 29) return false;
  if (!is_digit(field.front()) || !is_digit(field.back())) return false;
  bool dash = false;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '-') {
      if (field[i - 1] == '-') return false;
      dash = true;
    } else if (!is_digit(c)) {
      return false;
    }
  }
  return dash;
}

// True for a speed among the commonly accepted values: 300, 1200, 2400,
// 4800, 9600, 14400, 16800, 19200, 28800, 33600, 38400, 57600, 64000,
// 115200 (decimal, no sign, no leading zero).
inline bool common_speed(std::string_view field) {
  static constexpr std::string_view kSpeeds[] = {"300",   "1200",  "2400",  "4800",  "9600",
                                                 "14400", "16800", "19200", "28800", "33600",
                                                 "38400", "57600", "64000", "115200"};
  for (std::string_view speed : kSpeeds) {
    if (field == speed) return true;
  }
  return false;
}

// What is wrong with a sysop name field, or nullopt when nothing is: it is
// empty, or longer than 36 characters.
inline std::optional<std::string> sysop_problem(std::string_view field) {
  if (field.empty()) return std::string("sysop name empty");
  if (field.size() > 36) {
    return "sysop name of " + std::to_string(field.size()) + " characters, over 36";
  }
  return std::nullopt;
}

// True for a server address of an Internet flag: a fully qualified domain
// name (two labels at least, each 1 to 63 letters, digits or hyphens, not
// beginning or ending with a hyphen, 253 characters at most, not all labels
// numeric; one final dot, the absolute form, allowed), an IPv4 dotted quad (four decimal octets 0
// to 255) or an IPv6 address in square brackets ("[2001:db8::1]").
bool server_address(std::string_view text);

// True for a port: decimal digits, no leading zero, 1 to 65535.
inline bool port_number(std::string_view text) {
  if (text.empty() || text.size() > 5 || text[0] == '0') return false;
  int value = 0;
  for (char c : text) {
    const unsigned digit = static_cast<unsigned char>(c) - '0';
    if (digit > 9) return false;
    value = value * 10 + static_cast<int>(digit);
  }
  return value <= 65535;
}

// What one flag of a data line breaks, as a class and a text.
struct FlagFinding {
  ProblemCode code;
  std::string text;
};

// Checks one flag of the part of a data line before its user flags (an
// empty flag is not passed): a mail-period hour (#nn, !nn) must be 00 to
// 23 (HOUR); INA must carry a server address and nothing more, and IBN,
// IFC, IFT, ITN and IVM
// may carry a server address, a port, or both as address:port (INET); a
// flag FTS-5001 does not list is a NOTE (FLAG).  Nullopt for a good flag.
std::optional<FlagFinding> check_flag(std::string_view flag);

// Checks one user flag (one after the U flag): longer than 32 characters
// is USER_FLAG.  Nullopt for a good one.
std::optional<FlagFinding> check_user_flag(std::string_view flag);

// True for the flag that begins the user flags: "U" (either case).
inline bool user_flags_begin(std::string_view flag) { return flag == "U" || flag == "u"; }

// Checks the flags of one data line in order: "U" begins the user flags
// (a second U is USER_REPEATED), an empty flag is a NOTE (FLAG), every
// other flag is check_flag's or, after the U, check_user_flag's.  What is
// found is appended to `found`, in the order of the flags.
void check_flags(std::span<const std::string_view> flags, std::vector<FlagFinding>& found);

}  // namespace zelt

// The rules of one field or one flag of a nodelist's data line, each a small
// pure function over the field's bytes.  The line pass (check/list_check.h)
// splits the line and asks these; what they find becomes a Problem there.
//
// A data line is Keyword,Number,Name,Location,Sysop,Phone,Speed[,Flag...]
// (FTS-5000 5.3); its flags are FTS-5001's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check/problem.h"

// What an entry is, by its keyword field: a plain node (the field empty) or
// one of the seven keywords.
enum class Keyword { NODE, ZONE, REGION, HOST, HUB, PVT, HOLD, DOWN };

// The keyword of `field`, its letters compared case-blind (a-z); empty is
// NODE.  Nullopt for any other text.
std::optional<Keyword> keyword_of(std::string_view field);

// "Zone", "Region", "Host", "Hub", "Pvt", "Hold", "Down"; "node" for NODE.
const char* keyword_name(Keyword keyword);

// The value of a number field: decimal digits only (leading zeros allowed)
// whose value is 1 to 32767.  Nullopt for anything else.
std::optional<int> entry_number(std::string_view field);

// True for the phone of a system without one: "-Unpublished-", its letters
// compared case-blind.
bool unpublished_phone(std::string_view field);

// True for a listed phone number: 3 to 29 characters of digits and dashes,
// at least two parts of digits, each dash between two of them
// ("1-800-555-0100", "49-30-1234").
bool listed_phone(std::string_view field);

// True for a speed among the commonly accepted values: 300, 1200, 2400,
// 4800, 9600, 14400, 16800, 19200, 28800, 33600, 38400, 57600, 64000,
// 115200 (decimal, no sign, no leading zero).
bool common_speed(std::string_view field);

// What is wrong with a sysop name field, or nullopt when nothing is: it is
// empty, or longer than 36 characters.
std::optional<std::string> sysop_problem(std::string_view field);

// True for a server address of an Internet flag: a fully qualified domain
// name (two labels at least, each 1 to 63 letters, digits or hyphens, not
// beginning or ending with a hyphen, 253 characters at most, not all labels
// numeric; one final dot, the absolute form, allowed), an IPv4 dotted quad (four decimal octets 0 to 255) or an IPv6
// address in square brackets ("[2001:db8::1]").
bool server_address(std::string_view text);

// True for a port: decimal digits, no leading zero, 1 to 65535.
bool port_number(std::string_view text);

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
bool user_flags_begin(std::string_view flag);

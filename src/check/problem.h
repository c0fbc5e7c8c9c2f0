// The problems that checking a nodelist finds: their classes, each with a
// short stable code and a severity, and the record of one problem on one
// line.  doc/check.md lists every class with the
// section of FTS-5000 (rev. 5) or FTS-5001 (rev. 6) it comes from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelt {

// How much a problem weighs: an error breaks a "must" of the standards, a
// warning a "should" (or is a judgement), a note is for information.  Only
// errors change the exit code of a check.
enum class Severity { ERROR, WARNING, NOTE };

// "error", "warning" or "note".
const char* severity_name(Severity severity);

// Every class of problem, in the order of doc/check.md's table.
enum class ProblemCode {
  CRC,             // the header's CRC differs from the computed one
  HEADER_DAY,      // the header has no day number of three digits before its last colon
  HEADER_CRC,      // the header has no five-digit check value after its last colon
  HEADER_NAME,     // the header's day number is not the file's extension
  LINE_END,        // a line not ended by CR LF (once per file)
  NO_EOF,          // no Ctrl-Z at the end
  EOF_TWICE,       // a second Ctrl-Z
  AFTER_EOF,       // text after the Ctrl-Z
  HIGH_BYTE,       // a byte above 127 in a data line
  CONTROL,         // a control character in a data line
  SPACE,           // a space in a data line
  FIELDS,          // a data line of fewer than 7 fields
  KEYWORD,         // a keyword other than Zone, Region, Host, Hub, Pvt, Hold, Down or empty
  NUMBER,          // a number that is not one of 1 to 32767
  DUPLICATE,       // an address listed twice
  PLACE,           // a member out of place in the hierarchy
  SYSOP,           // a sysop name empty or over 36 characters
  PHONE,           // a phone that is neither a number nor -Unpublished-
  SPEED_UNLISTED,  // a speed other than 300 on a system without a listed phone
  INET,            // a malformed value of an Internet flag
  USER_REPEATED,   // the U flag more than once
  USER_FLAG,       // a user flag over 32 characters
  HOUR,            // a #nn or !nn flag whose hour is not 00 to 23
  LONG_LINE,       // a line over 157 characters (warning)
  SPEED,           // a speed not among the commonly accepted values (warning)
  PVT_PHONE,       // a Pvt entry with a phone number (warning)
  REGION_ZONE,     // a Region numbered as its Zone (warning)
  FLAG,            // a flag FTS-5001 does not list (note)
};

// The number of classes.
inline constexpr std::size_t kProblemCodes = static_cast<std::size_t>(ProblemCode::FLAG) + 1;

// What a class is: the code written in every problem line ("line-end") and
// its severity.
struct ProblemClass {
  const char* name;
  Severity severity;
};

// The class of `code`; every code has one.
const ProblemClass& problem_class(ProblemCode code);

// One problem: the line it is on (from 1; a problem of the whole file names
// the line where it shows) and what it is, in words of printable ASCII only
// (a byte of the list that is not one shows as \xNN).
struct Problem {
  std::size_t line = 0;
  ProblemCode code = ProblemCode::CRC;
  std::string text;
};

// Receives the problems of one list in file order, as the check finds them.
class ProblemSink {
 public:
  virtual ~ProblemSink() = default;
  virtual void problem(const Problem& found) = 0;
};

// `value` as it may stand in a problem's text: printable ASCII as it is,
// every other byte as \xNN (two lower-case hex digits).
std::string shown_value(std::string_view value);

}  // namespace zelt

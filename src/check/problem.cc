#include "check/problem.h"

#include <array>

namespace zelt {

namespace {

constexpr std::array<ProblemClass, kProblemCodes> kClasses = {{
    {"crc", Severity::ERROR},
    {"header-day", Severity::ERROR},
    {"header-crc", Severity::ERROR},
    {"header-name", Severity::ERROR},
    {"line-end", Severity::ERROR},
    {"no-eof", Severity::ERROR},
    {"eof-twice", Severity::ERROR},
    {"after-eof", Severity::ERROR},
    {"high-byte", Severity::ERROR},
    {"control", Severity::ERROR},
    {"space", Severity::ERROR},
    {"fields", Severity::ERROR},
    {"keyword", Severity::ERROR},
    {"number", Severity::ERROR},
    {"duplicate", Severity::ERROR},
    {"place", Severity::ERROR},
    {"sysop", Severity::ERROR},
    {"phone", Severity::ERROR},
    {"speed-unlisted", Severity::ERROR},
    {"inet", Severity::ERROR},
    {"user-repeated", Severity::ERROR},
    {"user-flag", Severity::ERROR},
    {"hour", Severity::ERROR},
    {"long-line", Severity::WARNING},
    {"speed", Severity::WARNING},
    {"pvt-phone", Severity::WARNING},
    {"region-zone", Severity::WARNING},
    {"flag", Severity::NOTE},
}};

}  // namespace

const char* severity_name(Severity severity) {
  switch (severity) {
    case Severity::ERROR:
      return "error";
    case Severity::WARNING:
      return "warning";
    case Severity::NOTE:
      return "note";
  }
  return "error";
}

const ProblemClass& problem_class(ProblemCode code) {
  return kClasses[static_cast<std::size_t>(code)];
}

std::string shown_value(std::string_view value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7f) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace zelt

#include "check/list_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "check/list_rules.h"
#include "crc/crc16.h"
#include "crc/crc16_engine.h"
#include "text/ascii.h"

namespace {

constexpr std::uint8_t kCtrlZByte = 0x1a;
// The longest line FTS-5000 wants, its CR LF not counted.
constexpr std::size_t kLongestLine = 157;
// Entry numbers run from 1 to 32767.
constexpr std::size_t kNumbers = 32768;
// A data line's fields before its flags.
constexpr std::size_t kFixedFields = 7;

// The classes of a data line's bytes for the one scan that splits it.
enum ByteClass : std::uint8_t { PLAIN, COMMA, HIGH, CONTROL_BYTE, SPACE_BYTE };

constexpr std::array<std::uint8_t, 256> make_byte_classes() {
  std::array<std::uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    if (c == ',') {
      classes[c] = COMMA;
    } else if (c == ' ') {
      classes[c] = SPACE_BYTE;
    } else if (c < 0x20 || c == 0x7f) {
      classes[c] = CONTROL_BYTE;
    } else if (c > 0x7f) {
      classes[c] = HIGH;
    } else {
      classes[c] = PLAIN;
    }
  }
  return classes;
}

constexpr std::array<std::uint8_t, 256> kByteClasses = make_byte_classes();

std::string_view as_text(const std::uint8_t* begin, const std::uint8_t* end) {
  return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

std::string hex_byte(std::uint8_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string("0x") + kHex[byte >> 4] + kHex[byte & 15];
}

// Three digits with leading zeros: 7 is "007".
std::string day_digits(int day) {
  char text[8];
  std::snprintf(text, sizeof text, "%03d", day);
  return text;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// What the header line holds: the day number before its last colon and the
// check value after it.
struct HeaderParts {
  std::optional<int> day;
  std::optional<std::uint32_t> check_value;
};

HeaderParts header_parts(std::string_view header) {
  HeaderParts parts;
  const std::size_t colon = header.rfind(':');
  if (colon == std::string_view::npos) return parts;
  const std::string_view value = trim_blanks(header.substr(colon + 1));
  if (value.size() == 5 && std::all_of(value.begin(), value.end(), is_digit)) {
    std::uint32_t v = 0;
    for (char c : value) v = v * 10 + static_cast<std::uint32_t>(c - '0');
    parts.check_value = v;
  }
  const std::string_view before = trim_blanks(header.substr(0, colon));
  if (before.size() >= 3) {
    const std::string_view digits = before.substr(before.size() - 3);
    const bool alone = before.size() == 3 || !is_digit(before[before.size() - 4]);
    if (alone) parts.day = three_digits(digits);
  }
  return parts;
}

// A number seen once: the line it was first seen on, in the round (a zone
// for net numbers, a net for node numbers) whose stamp it carries.
struct Seen {
  std::uint32_t round = 0;
  std::uint32_t line = 0;
};

// Where the entries so far have put the next one.
enum class Level { NONE, ZONE, REGION, HOST };

// One pass over the lines of one list.
class ListPass {
 public:
  ListPass(ProblemSink& sink, ListSummary& summary)
      : sink_(sink), summary_(summary), zones_(kNumbers), nets_(kNumbers), nodes_(kNumbers) {
    fields_.reserve(32);
  }

  // Passes one problem on and counts it.
  void report(std::size_t line, ProblemCode code, std::string text) {
    switch (problem_class(code).severity) {
      case Severity::ERROR:
        ++summary_.errors;
        break;
      case Severity::WARNING:
        ++summary_.warnings;
        break;
      case Severity::NOTE:
        ++summary_.notes;
        break;
    }
    problem_.line = line;
    problem_.code = code;
    problem_.text = std::move(text);
    sink_.problem(problem_);
  }

  // Every line of `text` (the list before its Ctrl-Z), the header first.
  void run(const std::uint8_t* text, const std::uint8_t* text_end, std::optional<int> name_day);

 private:
  void header_line(std::string_view header, std::optional<int> name_day);
  void data_line(std::size_t line, const std::uint8_t* begin, const std::uint8_t* end);
  void entry(std::size_t line, Keyword keyword, int number);
  void net_number(std::size_t line, int number);
  void flags(std::size_t line);
  std::string net_text(int net) const;

  ProblemSink& sink_;
  ListSummary& summary_;
  Problem problem_;
  bool line_end_reported_ = false;
  // The fields of the data line at hand.
  std::vector<std::string_view> fields_;
  // The hierarchy: where the entries stand, and the numbers taken.
  Level level_ = Level::NONE;
  int zone_ = 0;
  int net_ = 0;
  Keyword net_keyword_ = Keyword::ZONE;
  std::uint32_t zone_round_ = 1;
  std::uint32_t net_round_ = 1;
  std::vector<Seen> zones_;  // round 1 for every zone seen
  std::vector<Seen> nets_;   // stamped with zone_round_
  std::vector<Seen> nodes_;  // stamped with net_round_
};

std::uint32_t line_stamp(std::size_t line) {
  return line > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(line);
}

std::string ListPass::net_text(int net) const {
  return zone_ == 0 ? std::to_string(net) : std::to_string(zone_) + ":" + std::to_string(net);
}

void ListPass::run(const std::uint8_t* text, const std::uint8_t* text_end,
                   std::optional<int> name_day) {
  std::size_t line = 0;
  for (const std::uint8_t* start = text; start < text_end;) {
    ++line;
    const auto* lf =
        static_cast<const std::uint8_t*>(std::memchr(start, '\n', text_end - start));
    const std::uint8_t* end = lf != nullptr ? lf : text_end;
    const bool cr = end > start && end[-1] == '\r';
    if (cr) --end;
    const std::size_t length = static_cast<std::size_t>(end - start);
    if (line == 1) header_line(as_text(start, end), name_day);
    if ((lf == nullptr || !cr) && !line_end_reported_) {
      line_end_reported_ = true;
      report(line, ProblemCode::LINE_END,
             lf == nullptr ? "the last line has no line end (the first line not ended by CR LF)"
                           : "line ended by LF alone, not CR LF (the first such line; the CRC "
                             "counts every line end as CR LF)");
    }
    if (length > kLongestLine) {
      report(line, ProblemCode::LONG_LINE,
             "line of " + std::to_string(length) + " characters, over 157");
    }
    if (length == 0 || start[0] != ';') data_line(line, start, end);
    start = lf != nullptr ? lf + 1 : text_end;
  }
  summary_.lines = line;
}

void ListPass::header_line(std::string_view header, std::optional<int> name_day) {
  const HeaderParts parts = header_parts(header);
  summary_.header_crc = parts.check_value;
  if (summary_.crc_differs()) {
    // Both as five digits, as a header writes them.
    char values[40];
    std::snprintf(values, sizeof values, "header CRC %05u, computed %05u",
                  static_cast<unsigned>(*parts.check_value),
                  static_cast<unsigned>(summary_.computed_crc));
    report(1, ProblemCode::CRC, values);
  }
  if (!parts.day) {
    report(1, ProblemCode::HEADER_DAY, "header without a day number of 3 digits before its last colon");
  }
  if (!parts.check_value) {
    report(1, ProblemCode::HEADER_CRC, "header without a 5-digit check value after its last colon");
  }
  if (parts.day && name_day && *parts.day != *name_day) {
    report(1, ProblemCode::HEADER_NAME,
           "header day " + day_digits(*parts.day) + " is not the file's extension " +
               day_digits(*name_day));
  }
}

void ListPass::data_line(std::size_t line, const std::uint8_t* begin, const std::uint8_t* end) {
  ++summary_.entries;
  // One scan: where the commas are, and the first byte of each kind that a
  // data line may not hold.
  fields_.clear();
  const std::uint8_t* field = begin;
  const std::uint8_t* high = nullptr;
  const std::uint8_t* control = nullptr;
  const std::uint8_t* space = nullptr;
  for (const std::uint8_t* p = begin; p < end; ++p) {
    const std::uint8_t kind = kByteClasses[*p];
    if (kind == PLAIN) continue;
    if (kind == COMMA) {
      fields_.push_back(as_text(field, p));
      field = p + 1;
    } else if (kind == HIGH) {
      if (high == nullptr) high = p;
    } else if (kind == CONTROL_BYTE) {
      if (control == nullptr) control = p;
    } else if (space == nullptr) {
      space = p;
    }
  }
  fields_.push_back(as_text(field, end));
  auto column = [begin](const std::uint8_t* p) { return std::to_string(p - begin + 1); };
  if (high != nullptr) {
    report(line, ProblemCode::HIGH_BYTE,
           "byte " + hex_byte(*high) + " above 127 at column " + column(high));
  }
  if (control != nullptr) {
    report(line, ProblemCode::CONTROL,
           "control character " + hex_byte(*control) + " at column " + column(control));
  }
  if (space != nullptr) report(line, ProblemCode::SPACE, "space at column " + column(space));

  if (fields_.size() < kFixedFields) {
    report(line, ProblemCode::FIELDS,
           std::to_string(fields_.size()) + (fields_.size() == 1 ? " field" : " fields") +
               ", a data line has 7 at least");
    return;
  }
  const std::optional<Keyword> keyword = keyword_of(fields_[0]);
  if (!keyword) {
    report(line, ProblemCode::KEYWORD,
           "keyword \"" + shown_value(fields_[0]) +
               "\" is none of Zone, Region, Host, Hub, Pvt, Hold, Down or empty");
  }
  const std::optional<int> number = entry_number(fields_[1]);
  if (!number) {
    report(line, ProblemCode::NUMBER,
           "number \"" + shown_value(fields_[1]) + "\" is not one of 1 to 32767");
  }
  if (keyword && number) entry(line, *keyword, *number);

  if (std::optional<std::string> sysop = sysop_problem(fields_[4])) {
    report(line, ProblemCode::SYSOP, std::move(*sysop));
  }
  const std::string_view phone = fields_[5];
  const bool listed = listed_phone(phone);
  if (!listed && !unpublished_phone(phone)) {
    report(line, ProblemCode::PHONE,
           "phone \"" + shown_value(phone) +
               "\" is neither digits and dashes (3 to 29, two parts at least) nor -Unpublished-");
  }
  const std::string_view speed = fields_[6];
  if (!listed && speed != "300") {
    report(line, ProblemCode::SPEED_UNLISTED,
           "speed \"" + shown_value(speed) + "\" on a system without a listed phone (300 is due)");
  } else if (listed && !common_speed(speed)) {
    report(line, ProblemCode::SPEED,
           "speed \"" + shown_value(speed) + "\" is not among the commonly accepted values");
  }
  if (keyword == Keyword::PVT && listed) {
    report(line, ProblemCode::PVT_PHONE, "Pvt entry with the phone number " + shown_value(phone));
  }
  flags(line);
}

void ListPass::net_number(std::size_t line, int number) {
  Seen& seen = nets_[static_cast<std::size_t>(number)];
  if (seen.round == zone_round_) {
    report(line, ProblemCode::DUPLICATE,
           "net " + net_text(number) + " listed twice (first on line " +
               std::to_string(seen.line) + ")");
  } else {
    seen = {zone_round_, line_stamp(line)};
  }
  net_ = number;
  ++net_round_;
}

void ListPass::entry(std::size_t line, Keyword keyword, int number) {
  const std::string number_text = std::to_string(number);
  switch (keyword) {
    case Keyword::ZONE: {
      Seen& seen = zones_[static_cast<std::size_t>(number)];
      if (seen.round == 1) {
        report(line, ProblemCode::DUPLICATE,
               "zone " + number_text + " listed twice (first on line " +
                   std::to_string(seen.line) + ")");
      } else {
        seen = {1, line_stamp(line)};
      }
      level_ = Level::ZONE;
      zone_ = number;
      net_ = number;
      net_keyword_ = Keyword::ZONE;
      ++zone_round_;
      ++net_round_;
      return;
    }
    case Keyword::REGION:
      if (number == zone_) {
        report(line, ProblemCode::REGION_ZONE, "Region " + number_text + " numbered as its Zone");
      }
      net_number(line, number);
      level_ = Level::REGION;
      net_keyword_ = Keyword::REGION;
      return;
    case Keyword::HOST:
      net_number(line, number);
      level_ = Level::HOST;
      net_keyword_ = Keyword::HOST;
      return;
    default:
      break;
  }
  const std::string member = std::string(keyword_name(keyword)) + " " + number_text;
  if (level_ == Level::NONE) {
    report(line, ProblemCode::PLACE, member + " before any Zone, Region or Host line");
    return;
  }
  const std::string above = std::string(keyword_name(net_keyword_)) + " " + std::to_string(net_);
  if (keyword == Keyword::HUB && level_ != Level::HOST) {
    report(line, ProblemCode::PLACE, member + " outside a net (directly under " + above + ")");
  } else if (keyword == Keyword::PVT && level_ != Level::HOST) {
    report(line, ProblemCode::PLACE, member + " directly under " + above);
  }
  Seen& seen = nodes_[static_cast<std::size_t>(number)];
  if (seen.round == net_round_) {
    report(line, ProblemCode::DUPLICATE,
           "node " + net_text(net_) + "/" + number_text + " listed twice (first on line " +
               std::to_string(seen.line) + ")");
  } else {
    seen = {net_round_, line_stamp(line)};
  }
}

void ListPass::flags(std::size_t line) {
  bool user = false;
  for (std::size_t i = kFixedFields; i < fields_.size(); ++i) {
    const std::string_view flag = fields_[i];
    if (user_flags_begin(flag)) {
      if (user) report(line, ProblemCode::USER_REPEATED, "U flag repeated");
      user = true;
      continue;
    }
    std::optional<FlagFinding> found;
    if (flag.empty()) {
      found = FlagFinding{ProblemCode::FLAG, "an empty flag"};
    } else {
      found = user ? check_user_flag(flag) : check_flag(flag);
    }
    if (found) report(line, found->code, std::move(found->text));
  }
}

}  // namespace

std::optional<std::string> not_a_list(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::string("an empty file");
  if (bytes[0] != ';') return std::string("its first line is not a header comment");
  return std::nullopt;
}

std::uint16_t crc_as_crlf(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* data = bytes.data();
  const std::uint8_t* end = data + bytes.size();
  const auto* first_lf = static_cast<const std::uint8_t*>(std::memchr(data, '\n', bytes.size()));
  if (first_lf == nullptr) return crc16_finish(0);
  const std::uint8_t* body = first_lf + 1;
  if (end > body && end[-1] == kCtrlZByte) --end;
  static constexpr std::uint8_t kCrLf[2] = {'\r', '\n'};
  std::uint16_t reg = 0;
  const std::uint8_t* run = body;
  for (const std::uint8_t* p = body; p < end;) {
    const auto* lf = static_cast<const std::uint8_t*>(std::memchr(p, '\n', end - p));
    if (lf == nullptr) break;
    if (lf == body || lf[-1] != '\r') {
      reg = crc16_update_fast(kCrcBlockTable, reg, run, static_cast<std::size_t>(lf - run));
      reg = crc16_update_fast(kCrcBlockTable, reg, kCrLf, 2);
      run = lf + 1;
    }
    p = lf + 1;
  }
  reg = crc16_update_fast(kCrcBlockTable, reg, run, static_cast<std::size_t>(end - run));
  return crc16_finish(reg);
}

ListSummary check_list(std::span<const std::uint8_t> bytes, std::optional<int> name_day,
                       ProblemSink& sink) {
  ListSummary summary;
  summary.computed_crc = crc_as_crlf(bytes);
  const std::uint8_t* data = bytes.data();
  const std::uint8_t* end = data + bytes.size();
  const auto* ctrl_z = static_cast<const std::uint8_t*>(std::memchr(data, kCtrlZByte, bytes.size()));
  const std::uint8_t* text_end = ctrl_z != nullptr ? ctrl_z : end;
  ListPass pass(sink, summary);
  pass.run(data, text_end, name_day);

  if (ctrl_z == nullptr) {
    pass.report(std::max<std::size_t>(summary.lines, 1), ProblemCode::NO_EOF,
                "no Ctrl-Z at the end of the list");
    return summary;
  }
  // The lines after the Ctrl-Z are numbered on from the list's.
  const std::size_t lfs_before = static_cast<std::size_t>(std::count(data, ctrl_z, '\n'));
  auto line_of = [&](const std::uint8_t* p) {
    return lfs_before + static_cast<std::size_t>(std::count(ctrl_z, p, '\n')) + 1;
  };
  const std::uint8_t* rest = ctrl_z + 1;
  const auto* text_after = std::find_if(rest, end, [](std::uint8_t c) { return c != kCtrlZByte; });
  const auto* second = static_cast<const std::uint8_t*>(std::memchr(rest, kCtrlZByte, end - rest));
  if (second != nullptr && (text_after == end || second < text_after)) {
    pass.report(line_of(second), ProblemCode::EOF_TWICE, "a second Ctrl-Z");
  }
  if (text_after != end) {
    pass.report(line_of(text_after), ProblemCode::AFTER_EOF, "text after the Ctrl-Z");
  }
  if (second != nullptr && text_after != end && second > text_after) {
    pass.report(line_of(second), ProblemCode::EOF_TWICE, "a second Ctrl-Z");
  }
  return summary;
}

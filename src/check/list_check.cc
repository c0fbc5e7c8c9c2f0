#include "check/list_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "check/list_rules.h"
#include "crc/crc16.h"
#include "crc/crc16_engine.h"
#include "text/ascii.h"
#include "update/path_text.h"

namespace zelt {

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

constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The bytes of the eight in `word` (the first in its lowest bits) that are
// not PLAIN, each marked by its high bit: the commas, and the others (a
// space, a control character, a byte above 127).  Exact per byte: the
// sums stay within each byte's seven low bits.
struct ByteMarks {
  std::uint64_t commas;
  std::uint64_t other;
};

constexpr ByteMarks mark_bytes(std::uint64_t word) {
  const std::uint64_t high = word & kHighBits;
  const std::uint64_t low = word & ~kHighBits;
  const std::uint64_t below_0x21 = ~(low + 0x5f * kEveryByte) & kHighBits;
  const std::uint64_t del = (low + kEveryByte) & kHighBits;
  const std::uint64_t commas = ~((low ^ (',' * kEveryByte)) + 0x7f * kEveryByte) & kHighBits;
  return {commas & ~high, high | below_0x21 | del};
}

// The bytes [begin, end) as text.
std::string_view as_text(const std::uint8_t* begin, const std::uint8_t* end) {
  return {reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin)};
}

// `byte` as "0x" and two lower-case hex digits.
std::string hex_byte(std::uint8_t byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string("0x") + kHex[byte >> 4] + kHex[byte & 15];
}

// `text` without the blanks (spaces, TABs) at either end.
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

// The parts of the header line `header` (its line end not included).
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

// How a line ended.
enum class LineEnd { CR_LF, LF, NONE };

// The rules of one list's lines, line by line; its problems are kept until
// the end, when the CRC's can go first.
class ListPass {
 public:
  ListPass(std::optional<int> name_day, ListSummary& summary)
      : name_day_(name_day),
        summary_(summary),
        zones_(kNumbers),
        nets_(kNumbers),
        nodes_(kNumbers) {
    fields_.reserve(64);
  }

  // Keeps one problem and counts it.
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
    pending.push_back({line, code, std::move(text)});
  }

  // The next line, [begin, end) without its line end, which was `how`.
  void line(const std::uint8_t* begin, const std::uint8_t* end, LineEnd how);

  // Scans the data line that begins at `begin` for its line feed, before
  // `limit`: its fields and the first byte of each kind it may not hold.
  // Returns the line feed, or null when there is none before `limit` (the
  // fields then end at `limit`).
  const std::uint8_t* scan_data(const std::uint8_t* begin, const std::uint8_t* limit);

  // The rules of the line [begin, end) just scanned (a data line when
  // `data`, its fields those scan_data found), its line end `how`.
  void scanned_line(const std::uint8_t* begin, const std::uint8_t* end, LineEnd how, bool data);

  // The problems found so far, in file order.
  std::vector<Problem> pending;
  // The header's check value, once the header is read.
  std::optional<std::uint32_t> header_value;
  std::size_t lines = 0;
  std::size_t line_feeds = 0;

 private:
  // The header's rules: its day and check value, and the day against the
  // file's name.
  void header_line(std::string_view header);
  // The rules of the data line `line` beginning at `begin`, whose fields
  // and odd bytes scan_data found.
  void data_rules(std::size_t line, const std::uint8_t* begin);
  // Where an entry of `keyword` and `number` stands in the hierarchy, and
  // whether its number is taken.
  void entry(std::size_t line, Keyword keyword, int number);
  // A Region's or Host's net number, taken in its zone.
  void net_number(std::size_t line, int number);
  // The rules of the data line's flags.
  void flags(std::size_t line);
  // "zone:net", or the net alone before any Zone line.
  std::string net_text(int net) const;

  std::optional<int> name_day_;
  ListSummary& summary_;
  bool line_end_reported_ = false;
  // The data line at hand: its fields, and the first byte of each kind it
  // may not hold (null: none).
  std::vector<std::string_view> fields_;
  const std::uint8_t* high_ = nullptr;
  const std::uint8_t* control_ = nullptr;
  const std::uint8_t* space_ = nullptr;
  std::vector<FlagFinding> findings_;  // of the flags of the data line at hand
  // The hierarchy: where the entries stand (the keyword of the last Zone,
  // Region or Host line, none before the first), and the numbers taken.
  std::optional<Keyword> level_;
  int zone_ = 0;
  int net_ = 0;
  std::uint32_t zone_round_ = 1;
  std::uint32_t net_round_ = 1;
  std::vector<Seen> zones_;  // round 1 for every zone seen
  std::vector<Seen> nets_;   // stamped with zone_round_
  std::vector<Seen> nodes_;  // stamped with net_round_
};

// A line number as a Seen keeps it (the largest for a line past it).
std::uint32_t line_stamp(std::size_t line) {
  return line > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(line);
}

std::string ListPass::net_text(int net) const {
  return zone_ == 0 ? std::to_string(net) : std::to_string(zone_) + ":" + std::to_string(net);
}

void ListPass::line(const std::uint8_t* begin, const std::uint8_t* end, LineEnd how) {
  const bool data = begin == end || begin[0] != ';';
  if (data) scan_data(begin, end);
  scanned_line(begin, end, how, data);
}

void ListPass::scanned_line(const std::uint8_t* begin, const std::uint8_t* end, LineEnd how,
                            bool data) {
  const std::size_t number = ++lines;
  const std::size_t length = static_cast<std::size_t>(end - begin);
  if (number == 1) header_line(as_text(begin, end));
  if (how != LineEnd::CR_LF && !line_end_reported_) {
    line_end_reported_ = true;
    report(number, ProblemCode::LINE_END,
           how == LineEnd::NONE
               ? "the last line has no line end (the first line not ended by CR LF)"
               : "line ended by LF alone, not CR LF (the first such line; the CRC counts every "
                 "line end as CR LF)");
  }
  if (length > kLongestLine) {
    report(number, ProblemCode::LONG_LINE,
           "line of " + std::to_string(length) + " characters, over 157");
  }
  if (data) data_rules(number, begin);
  if (how != LineEnd::NONE) ++line_feeds;
}

const std::uint8_t* ListPass::scan_data(const std::uint8_t* begin, const std::uint8_t* limit) {
  fields_.clear();
  high_ = control_ = space_ = nullptr;
  const std::uint8_t* field = begin;
  const std::uint8_t* lf = nullptr;
  // One byte that is no plain character; true at the line feed.
  auto odd = [&](const std::uint8_t* q) {
    switch (kByteClasses[*q]) {
      case COMMA:
        fields_.push_back(as_text(field, q));
        field = q + 1;
        return false;
      case HIGH:
        if (high_ == nullptr) high_ = q;
        return false;
      case SPACE_BYTE:
        if (space_ == nullptr) space_ = q;
        return false;
      case CONTROL_BYTE:
        if (*q == '\n') {
          lf = q;
          return true;
        }
        if (control_ == nullptr) control_ = q;
        return false;
      default:
        return false;
    }
  };
  const std::uint8_t* p = begin;
  bool found = false;
#if defined(__SSE2__)
  // Every field starts after the comma before it: the commas of a piece
  // without other odd bytes are taken at once.
  auto commas_only = [&](const std::uint8_t* piece, auto commas) {
    for (; commas != 0; commas &= commas - 1) {
      const std::uint8_t* q = piece + std::countr_zero(commas);
      fields_.push_back(as_text(field, q));
      field = q + 1;
    }
  };
  // Sixteen bytes at a time where the processor has SSE2 (every x86-64):
  // a byte below 0x21 or above 0x7e (negative as a signed byte) or DEL is
  // odd.
  const __m128i kCommas = _mm_set1_epi8(',');
  const __m128i kBelowPrintable = _mm_set1_epi8(0x21);
  const __m128i kDel = _mm_set1_epi8(0x7f);
  for (; !found && limit - p >= 16; p += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, kCommas)));
    const auto other = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmplt_epi8(bytes, kBelowPrintable), _mm_cmpeq_epi8(bytes, kDel))));
    if (other == 0) {
      commas_only(p, commas);
      continue;
    }
    for (unsigned all = commas | other; all != 0 && !found; all &= all - 1) {
      found = odd(p + std::countr_zero(all));
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // Eight bytes at a time; the commas of a word without other odd bytes
    // at once, any other word's odd bytes one by one, in order.
    for (; !found && limit - p >= 8; p += 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      const ByteMarks marks = mark_bytes(word);
      if (marks.other == 0) {
        for (std::uint64_t c = marks.commas; c != 0; c &= c - 1) {
          const std::uint8_t* q = p + (std::countr_zero(c) >> 3);
          fields_.push_back(as_text(field, q));
          field = q + 1;
        }
        continue;
      }
      for (std::uint64_t all = marks.commas | marks.other; all != 0 && !found; all &= all - 1) {
        found = odd(p + (std::countr_zero(all) >> 3));
      }
    }
  }
  for (; !found && p < limit; ++p) {
    if (kByteClasses[*p] != PLAIN) found = odd(p);
  }
  const std::uint8_t* end = limit;
  if (lf != nullptr) {
    end = lf > begin && lf[-1] == '\r' ? lf - 1 : lf;
    // The CR of the line end is no control character in the line.
    if (control_ == end && end != lf) control_ = nullptr;
  }
  fields_.push_back(as_text(field, end));
  return lf;
}

void ListPass::header_line(std::string_view header) {
  const HeaderParts parts = header_parts(header);
  header_value = parts.check_value;
  if (!parts.day) {
    report(1, ProblemCode::HEADER_DAY,
           "header without a day number of 3 digits before its last colon");
  }
  if (!parts.check_value) {
    report(1, ProblemCode::HEADER_CRC, "header without a 5-digit check value after its last colon");
  }
  if (parts.day && name_day_ && *parts.day != *name_day_) {
    report(1, ProblemCode::HEADER_NAME,
           "header day " + day_text(*parts.day) + " is not the file's extension " +
               day_text(*name_day_));
  }
}

void ListPass::data_rules(std::size_t line, const std::uint8_t* begin) {
  ++summary_.entries;
  auto column = [begin](const std::uint8_t* at) { return std::to_string(at - begin + 1); };
  if (high_ != nullptr) {
    report(line, ProblemCode::HIGH_BYTE,
           "byte " + hex_byte(*high_) + " above 127 at column " + column(high_));
  }
  if (control_ != nullptr) {
    report(line, ProblemCode::CONTROL,
           "control character " + hex_byte(*control_) + " at column " + column(control_));
  }
  if (space_ != nullptr) report(line, ProblemCode::SPACE, "space at column " + column(space_));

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
           "net " + net_text(number) + " listed twice (first on line " + std::to_string(seen.line) +
               ")");
  } else {
    seen = {zone_round_, line_stamp(line)};
  }
  net_ = number;
  ++net_round_;
}

void ListPass::entry(std::size_t line, Keyword keyword, int number) {
  switch (keyword) {
    case Keyword::ZONE: {
      Seen& seen = zones_[static_cast<std::size_t>(number)];
      if (seen.round == 1) {
        report(line, ProblemCode::DUPLICATE,
               "zone " + std::to_string(number) + " listed twice (first on line " +
                   std::to_string(seen.line) + ")");
      } else {
        seen = {1, line_stamp(line)};
      }
      level_ = Keyword::ZONE;
      zone_ = number;
      net_ = number;
      ++zone_round_;
      ++net_round_;
      return;
    }
    case Keyword::REGION:
      if (number == zone_) {
        report(line, ProblemCode::REGION_ZONE,
               "Region " + std::to_string(number) + " numbered as its Zone");
      }
      net_number(line, number);
      level_ = Keyword::REGION;
      return;
    case Keyword::HOST:
      net_number(line, number);
      level_ = Keyword::HOST;
      return;
    default:
      break;
  }
  // The texts are made only for a problem: most lines have none.
  auto member = [&] { return std::string(keyword_name(keyword)) + " " + std::to_string(number); };
  auto above = [&] { return std::string(keyword_name(*level_)) + " " + std::to_string(net_); };
  if (!level_) {
    report(line, ProblemCode::PLACE, member() + " before any Zone, Region or Host line");
    return;
  }
  if (keyword == Keyword::HUB && level_ != Keyword::HOST) {
    report(line, ProblemCode::PLACE, member() + " outside a net (directly under " + above() + ")");
  } else if (keyword == Keyword::PVT && level_ != Keyword::HOST) {
    report(line, ProblemCode::PLACE, member() + " directly under " + above());
  }
  Seen& seen = nodes_[static_cast<std::size_t>(number)];
  if (seen.round == net_round_) {
    report(line, ProblemCode::DUPLICATE,
           "node " + net_text(net_) + "/" + std::to_string(number) +
               " listed twice (first on line " + std::to_string(seen.line) + ")");
  } else {
    seen = {net_round_, line_stamp(line)};
  }
}

void ListPass::flags(std::size_t line) {
  findings_.clear();
  check_flags(std::span<const std::string_view>(fields_).subspan(kFixedFields), findings_);
  for (FlagFinding& found : findings_) report(line, found.code, std::move(found.text));
}

// The CRC register over the body, fed in pieces: the last byte fed is held
// back until more follows, so that a final Ctrl-Z can be left out.
class CrcFeed {
 public:
  void feed(const std::uint8_t* p, std::size_t n) {
    if (n == 0) return;
    if (held_ >= 0) reg_ = crc16_update(reg_, static_cast<std::uint8_t>(held_));
    reg_ = crc16_update_fast(kCrcBlockTable, reg_, p, n - 1);
    held_ = p[n - 1];
  }
  std::uint16_t value() const {
    std::uint16_t reg = reg_;
    if (held_ >= 0 && held_ != kCtrlZByte)
      reg = crc16_update(reg, static_cast<std::uint8_t>(held_));
    return crc16_finish(reg);
  }

 private:
  std::uint16_t reg_ = 0;
  int held_ = -1;
};

constexpr std::uint8_t kCr = '\r';

}  // namespace

struct ListChecker::State {
  State(std::optional<int> name_day, ProblemSink& sink_in)
      : pass(name_day, summary), sink(sink_in) {}

  // The bytes [p, end) of the text before the Ctrl-Z, `block` being where
  // the piece they are part of begins.
  void text(const std::uint8_t* block, const std::uint8_t* p, const std::uint8_t* end);
  // The bytes [p, end) from the Ctrl-Z on.
  void after(const std::uint8_t* block, const std::uint8_t* p, const std::uint8_t* end);
  // The byte before `at` in the piece that begins at `block`.
  std::uint8_t before(const std::uint8_t* block, const std::uint8_t* at) const {
    return at > block ? at[-1] : last_byte;
  }
  // The line feed at `lf`, a CR before it when `cr`; `run` is where the
  // bytes not yet fed to the CRC begin.  The CRC counts from after the
  // first line feed, and a line feed without its CR as if one stood there.
  void line_feed(const std::uint8_t*& run, const std::uint8_t* lf, bool cr) {
    if (!body) {
      body = true;
      run = lf + 1;
    } else if (!cr) {
      crc.feed(run, static_cast<std::size_t>(lf - run));
      crc.feed(&kCr, 1);
      run = lf;
    }
  }

  ListSummary summary;
  ListPass pass;
  ProblemSink& sink;
  CrcFeed crc;
  bool body = false;                // past the header's line feed: the CRC counts
  bool in_text = true;              // no Ctrl-Z yet
  std::uint8_t last_byte = '\n';    // the last byte of the pieces before
  std::vector<std::uint8_t> carry;  // a line begun in an earlier piece
  // From the Ctrl-Z on: its line feeds, and the lines of a second Ctrl-Z
  // and of the first other byte (0: none yet).
  bool first_ctrl_z = false;
  std::size_t after_line_feeds = 0;
  std::size_t second_ctrl_z = 0;
  std::size_t text_after = 0;
  bool second_first = false;  // the second Ctrl-Z before any other byte
};

void ListChecker::State::text(const std::uint8_t* block, const std::uint8_t* p,
                              const std::uint8_t* end) {
  const std::uint8_t* run = p;  // the body bytes not yet fed to the CRC
  while (p < end) {
    const std::uint8_t* lf = nullptr;
    bool cr = false;
    if (carry.empty() && *p != ';') {
      // A data line within this piece: one scan finds its end and fields.
      lf = pass.scan_data(p, end);
      if (lf != nullptr) {
        cr = lf > p && lf[-1] == kCr;
        pass.scanned_line(p, cr ? lf - 1 : lf, cr ? LineEnd::CR_LF : LineEnd::LF, true);
      }
    } else {
      lf = static_cast<const std::uint8_t*>(std::memchr(p, '\n', end - p));
      if (lf != nullptr) {
        cr = before(block, lf) == kCr;
        const LineEnd how = cr ? LineEnd::CR_LF : LineEnd::LF;
        if (carry.empty()) {
          pass.line(p, cr ? lf - 1 : lf, how);
        } else {
          carry.insert(carry.end(), p, lf);
          if (cr) carry.pop_back();
          pass.line(carry.data(), carry.data() + carry.size(), how);
          carry.clear();
        }
      }
    }
    if (lf == nullptr) {
      carry.insert(carry.end(), p, end);
      break;
    }
    line_feed(run, lf, cr);
    p = lf + 1;
  }
  if (body) crc.feed(run, static_cast<std::size_t>(end - run));
}

void ListChecker::State::after(const std::uint8_t* block, const std::uint8_t* p,
                               const std::uint8_t* end) {
  const std::uint8_t* run = p;
  for (const std::uint8_t* q = p; q < end; ++q) {
    const std::size_t line = pass.line_feeds + after_line_feeds + 1;
    if (*q == kCtrlZByte) {
      if (!first_ctrl_z) {
        first_ctrl_z = true;
      } else if (second_ctrl_z == 0) {
        second_ctrl_z = line;
        second_first = text_after == 0;
      }
    } else if (text_after == 0) {
      text_after = line;
    }
    if (*q != '\n') continue;
    ++after_line_feeds;
    line_feed(run, q, before(block, q) == kCr);
  }
  if (body) crc.feed(run, static_cast<std::size_t>(end - run));
}

ListChecker::ListChecker(std::optional<int> name_day, ProblemSink& sink)
    : state_(std::make_unique<State>(name_day, sink)) {}

ListChecker::~ListChecker() = default;

void ListChecker::feed(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  State& s = *state_;
  const std::uint8_t* block = bytes.data();
  const std::uint8_t* end = block + bytes.size();
  const std::uint8_t* p = block;
  if (s.in_text) {
    const auto* ctrl_z = static_cast<const std::uint8_t*>(std::memchr(p, kCtrlZByte, end - p));
    s.text(block, p, ctrl_z != nullptr ? ctrl_z : end);
    if (ctrl_z != nullptr) {
      // The text ends at the Ctrl-Z: a line begun there is the last one.
      if (!s.carry.empty()) {
        s.pass.line(s.carry.data(), s.carry.data() + s.carry.size(), LineEnd::NONE);
        s.carry.clear();
      }
      s.in_text = false;
      p = ctrl_z;
    } else {
      p = end;
    }
  }
  if (!s.in_text) s.after(block, p, end);
  s.last_byte = end[-1];
}

ListSummary ListChecker::finish() {
  State& s = *state_;
  ListPass& pass = s.pass;
  if (s.in_text && !s.carry.empty()) {
    pass.line(s.carry.data(), s.carry.data() + s.carry.size(), LineEnd::NONE);
    s.carry.clear();
  }
  ListSummary& summary = s.summary;
  summary.lines = pass.lines;
  summary.header_crc = pass.header_value;
  summary.computed_crc = s.crc.value();
  if (s.in_text) {
    pass.report(std::max<std::size_t>(pass.lines, 1), ProblemCode::NO_EOF,
                "no Ctrl-Z at the end of the list");
  } else {
    const bool twice = s.second_ctrl_z != 0;
    const bool text = s.text_after != 0;
    if (twice && s.second_first)
      pass.report(s.second_ctrl_z, ProblemCode::EOF_TWICE, "a second Ctrl-Z");
    if (text) pass.report(s.text_after, ProblemCode::AFTER_EOF, "text after the Ctrl-Z");
    if (twice && !s.second_first)
      pass.report(s.second_ctrl_z, ProblemCode::EOF_TWICE, "a second Ctrl-Z");
  }
  if (summary.crc_differs()) {
    // Both as five digits, as a header writes them; first, on line 1.
    char values[40];
    std::snprintf(values, sizeof values, "header CRC %05u, computed %05u",
                  static_cast<unsigned>(*summary.header_crc),
                  static_cast<unsigned>(summary.computed_crc));
    ++summary.errors;
    s.sink.problem({1, ProblemCode::CRC, values});
  }
  for (const Problem& p : pass.pending) s.sink.problem(p);
  pass.pending.clear();
  return summary;
}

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
  std::uint16_t reg = 0;
  const std::uint8_t* run = body;
  for (const std::uint8_t* p = body; p < end;) {
    const auto* lf = static_cast<const std::uint8_t*>(std::memchr(p, '\n', end - p));
    if (lf == nullptr) break;
    if (lf == body || lf[-1] != '\r') {
      reg = crc16_update_fast(kCrcBlockTable, reg, run, static_cast<std::size_t>(lf - run));
      reg = crc16_update(reg, kCr);
      run = lf;
    }
    p = lf + 1;
  }
  reg = crc16_update_fast(kCrcBlockTable, reg, run, static_cast<std::size_t>(end - run));
  return crc16_finish(reg);
}

ListSummary check_list(std::span<const std::uint8_t> bytes, std::optional<int> name_day,
                       ProblemSink& sink) {
  ListChecker checker(name_day, sink);
  checker.feed(bytes);
  return checker.finish();
}

}  // namespace zelt

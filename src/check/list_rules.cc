#include "check/list_rules.h"

#include <array>
#include <cstdint>

#include "text/ascii.h"

namespace zelt {

namespace {

// The first `c` in `text`, or npos: a plain loop, for the few bytes of a
// flag (a library search costs more to start than these take).
constexpr std::size_t find_byte(std::string_view text, char c) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

// The name of a flag (its text before any ':') upper-cased a-z and packed
// into a number, first character highest, so that packed names sort as
// the names do.  Zero for a name of more than 8 characters or none.
constexpr std::uint64_t packed_name(std::string_view name) {
  if (name.empty() || name.size() > 8) return 0;
  std::uint64_t packed = 0;
  for (char c : name) packed = packed << 8 | static_cast<unsigned char>(fold_a_z(c));
  return packed << (8 * (8 - name.size()));
}

// The flags FTS-5001 lists by name (the kinds of flags it describes by a
// pattern, #nn, !nn, Tyz and Gx, are tested apart).
constexpr std::string_view kListedFlags[] = {
    // 5.1 operating condition
    "CM", "ICM", "MO", "LO", "MN",
    // 5.2 modem connection protocols
    "V21", "V22", "V29", "V32", "V32B", "V32T", "V33", "V34", "V90C", "V90S", "X2C", "X2S", "HST",
    "H14", "H16", "H96", "MAX", "PEP", "CSP", "ZYX", "Z19", "VFC",
    // 5.3 session-level error correction and compression
    "MNP", "V42", "V42B",
    // 5.4 file and update requests
    "XA", "XB", "XC", "XP", "XR", "XW", "XX",
    // 5.8 ISDN
    "ISDN", "V110L", "V110H", "V120L", "V120H", "X75",
    // 5.9 Internet: protocols, the server address, information, e-mail
    "IBN", "IFC", "IFT", "ITN", "IVM", "INA", "INO4", "IEM", "IMI", "ISE", "ITX", "IUC",
    // 5.10 robots
    "PING",
    // 6.2 mail-oriented user flags (also seen before the U flag)
    "ENC", "NC", "NEC", "REC", "ZEC", "SDS", "SMH", "RPK"};

// What a flag's name is among those FTS-5001 lists.
enum class FlagKind : std::uint8_t { UNLISTED, LISTED, SERVER_ADDRESS, PROTOCOL };

// The listed names in an open-addressed table of packed names, found in
// one or two probes.
constexpr std::size_t kFlagSlots = 256;

// The first slot a packed name is looked for in.
constexpr std::size_t flag_slot(std::uint64_t packed) {
  return static_cast<std::size_t>((packed * 0x9e3779b97f4a7c15ull) >> 56);
}

struct FlagTable {
  std::uint64_t name[kFlagSlots];
  FlagKind kind[kFlagSlots];
};

// The kind of a listed name.
constexpr FlagKind listed_kind(std::string_view name) {
  if (name == "INA") return FlagKind::SERVER_ADDRESS;
  if (name == "IBN" || name == "IFC" || name == "IFT" || name == "ITN" || name == "IVM") {
    return FlagKind::PROTOCOL;
  }
  return FlagKind::LISTED;
}

// The table of every listed name, made when the program is compiled.
constexpr FlagTable make_flag_table() {
  FlagTable table{};
  for (std::string_view name : kListedFlags) {
    const std::uint64_t packed = packed_name(name);
    std::size_t slot = flag_slot(packed);
    while (table.name[slot] != 0) slot = (slot + 1) % kFlagSlots;
    table.name[slot] = packed;
    table.kind[slot] = listed_kind(name);
  }
  return table;
}

constexpr FlagTable kFlagTable = make_flag_table();

// The kind of the flag name `packed` (UNLISTED for 0, a name too long to pack).
FlagKind flag_kind(std::uint64_t packed) {
  if (packed == 0) return FlagKind::UNLISTED;
  for (std::size_t slot = flag_slot(packed);; slot = (slot + 1) % kFlagSlots) {
    if (kFlagTable.name[slot] == packed) return kFlagTable.kind[slot];
    if (kFlagTable.name[slot] == 0) return FlagKind::UNLISTED;
  }
}

// True for A-Z and a-z.
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Tyz: the hours a system is on line, each letter A to X (a to x for the
// half hour).
bool online_hours_flag(std::string_view flag) {
  auto hour_letter = [](char c) { return (c >= 'A' && c <= 'X') || (c >= 'a' && c <= 'x'); };
  return flag.size() == 3 && flag[0] == 'T' && hour_letter(flag[1]) && hour_letter(flag[2]);
}

// Gx..x: a gateway to the domain x..x, in letters and digits.
bool gateway_flag(std::string_view flag) {
  if (flag.size() < 2 || fold_a_z(flag[0]) != 'G') return false;
  for (std::size_t i = 1; i < flag.size(); ++i) {
    if (!is_letter(flag[i]) && !is_digit(flag[i])) return false;
  }
  return true;
}

// True for text of decimal digits only, one at least.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// True for a hex digit, either case.
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// True for four decimal octets 0 to 255 separated by dots, no leading zero.
bool dotted_quad(std::string_view text) {
  int octets = 0;
  std::size_t at = 0;
  for (;;) {
    const std::size_t dot = text.find('.', at);
    const std::string_view octet = text.substr(at, dot == std::string_view::npos ? dot : dot - at);
    if (!all_digits(octet) || octet.size() > 3) return false;
    if (octet.size() > 1 && octet[0] == '0') return false;
    int value = 0;
    for (char c : octet) value = value * 10 + (c - '0');
    if (value > 255) return false;
    ++octets;
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  return octets == 4;
}

// The inside of [..]: eight groups of 1 to 4 hex digits separated by ':',
// one "::" standing for one or more zero groups, the last two groups
// possibly written as a dotted quad.
bool ipv6_address(std::string_view text) {
  if (text.empty()) return false;
  int groups = 0;
  bool compressed = false;
  std::size_t at = 0;
  if (text.substr(0, 2) == "::") {
    compressed = true;
    at = 2;
    if (at == text.size()) return true;
  } else if (text[0] == ':') {
    return false;
  }
  for (;;) {
    std::size_t colon = text.find(':', at);
    const std::string_view group =
        text.substr(at, colon == std::string_view::npos ? colon : colon - at);
    if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
      if (!dotted_quad(group)) return false;
      groups += 2;
      break;
    }
    if (group.empty() || group.size() > 4) return false;
    for (char c : group) {
      if (!is_hex(c)) return false;
    }
    ++groups;
    if (colon == std::string_view::npos) break;
    at = colon + 1;
    if (at < text.size() && text[at] == ':') {
      if (compressed) return false;
      compressed = true;
      ++at;
      if (at == text.size()) break;
    } else if (at == text.size()) {
      return false;
    }
  }
  return compressed ? groups < 8 : groups == 8;
}

// A name that ends in a dot is the same name written absolute (the root
// label after it is empty): "bbs.example.org." is "bbs.example.org".
// What a byte is to a domain name.
enum NameByte : std::uint8_t { NAME_OTHER, NAME_LETTER, NAME_DIGIT, NAME_HYPHEN, NAME_DOT };

constexpr std::array<std::uint8_t, 256> make_name_bytes() {
  std::array<std::uint8_t, 256> kinds{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      kinds[c] = NAME_LETTER;
    } else if (c >= '0' && c <= '9') {
      kinds[c] = NAME_DIGIT;
    } else if (c == '-') {
      kinds[c] = NAME_HYPHEN;
    } else if (c == '.') {
      kinds[c] = NAME_DOT;
    } else {
      kinds[c] = NAME_OTHER;
    }
  }
  return kinds;
}

constexpr std::array<std::uint8_t, 256> kNameBytes = make_name_bytes();

bool domain_name(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (text.empty() || text.size() > 253) return false;
  int labels = 1;
  std::size_t label = 0;  // the length of the label so far
  bool all_numeric = true;
  std::uint8_t previous = NAME_DOT;
  for (char c : text) {
    const std::uint8_t kind = kNameBytes[static_cast<unsigned char>(c)];
    switch (kind) {
      case NAME_DOT:
        if (label == 0 || previous == NAME_HYPHEN) return false;
        ++labels;
        label = 0;
        break;
      case NAME_HYPHEN:
        if (label == 0) return false;
        all_numeric = false;
        ++label;
        break;
      case NAME_LETTER:
        all_numeric = false;
        ++label;
        break;
      case NAME_DIGIT:
        ++label;
        break;
      default:
        return false;
    }
    if (label > 63) return false;
    previous = kind;
  }
  if (label == 0 || previous == NAME_HYPHEN) return false;
  return labels >= 2 && !all_numeric;
}

// An INET finding for `flag`, saying `why`.
FlagFinding inet_finding(std::string_view flag, const char* why) {
  return {ProblemCode::INET, "\"" + shown_value(flag) + "\": " + why};
}

// The value of a protocol flag: port, address, or address:port.
std::optional<FlagFinding> check_protocol_value(std::string_view flag, std::string_view value) {
  std::string_view address = value;
  std::string_view port;
  bool has_port = false;
  if (!value.empty() && value[0] == '[') {
    const std::size_t close = find_byte(value, ']');
    if (close == std::string_view::npos) return inet_finding(flag, "an IPv6 address without ]");
    address = value.substr(0, close + 1);
    const std::string_view rest = value.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return inet_finding(flag, "text after the IPv6 address");
      port = rest.substr(1);
      has_port = true;
    }
  } else if (const std::size_t colon = find_byte(value, ':'); colon != std::string_view::npos) {
    address = value.substr(0, colon);
    port = value.substr(colon + 1);
    has_port = true;
  } else if (all_digits(value)) {
    if (!port_number(value)) return inet_finding(flag, "a port outside 1-65535");
    return std::nullopt;
  }
  if (address.empty() && !has_port) return inet_finding(flag, "an empty value after the colon");
  if (!address.empty() && !server_address(address)) {
    return inet_finding(flag, "not an FQDN, [IPv6] or dotted quad");
  }
  if (has_port && !port_number(port)) return inet_finding(flag, "a port outside 1-65535");
  return std::nullopt;
}

}  // namespace

bool server_address(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    return text.size() > 2 && text.back() == ']' && ipv6_address(text.substr(1, text.size() - 2));
  }
  return domain_name(text) || dotted_quad(text);
}

std::optional<FlagFinding> check_flag(std::string_view flag) {
  if (flag[0] == '#' || flag[0] == '!') {
    const bool hour = flag.size() == 3 && is_digit(flag[1]) && is_digit(flag[2]) &&
                      (flag[1] - '0') * 10 + (flag[2] - '0') <= 23;
    if (hour) return std::nullopt;
    return FlagFinding{ProblemCode::HOUR, "\"" + shown_value(flag) + "\": not an hour 00 to 23"};
  }
  const std::size_t colon = find_byte(flag, ':');
  const FlagKind kind = flag_kind(packed_name(flag.substr(0, colon)));
  if (kind == FlagKind::SERVER_ADDRESS) {
    if (colon == std::string_view::npos) return inet_finding(flag, "INA without an address");
    const std::string_view address = flag.substr(colon + 1);
    if (!address.empty() && address[0] != '[' &&
        find_byte(address, ':') != std::string_view::npos) {
      return inet_finding(flag, "INA takes an address alone, its port goes with a protocol flag");
    }
    if (!server_address(address)) {
      return inet_finding(flag, "not an FQDN, [IPv6] or dotted quad");
    }
    return std::nullopt;
  }
  if (kind == FlagKind::PROTOCOL) {
    if (colon == std::string_view::npos) return std::nullopt;
    return check_protocol_value(flag, flag.substr(colon + 1));
  }
  if (kind == FlagKind::LISTED || online_hours_flag(flag) || gateway_flag(flag)) {
    return std::nullopt;
  }
  return FlagFinding{ProblemCode::FLAG,
                     "flag \"" + shown_value(flag) + "\" is not one FTS-5001 lists"};
}

std::optional<FlagFinding> check_user_flag(std::string_view flag) {
  if (flag.size() <= 32) return std::nullopt;
  return FlagFinding{ProblemCode::USER_FLAG, "user flag \"" + shown_value(flag) + "\" of " +
                                                 std::to_string(flag.size()) +
                                                 " characters, over 32"};
}

void check_flags(std::span<const std::string_view> flags, std::vector<FlagFinding>& found) {
  bool user = false;
  for (const std::string_view flag : flags) {
    if (user_flags_begin(flag)) {
      if (user) found.push_back({ProblemCode::USER_REPEATED, "U flag repeated"});
      user = true;
      continue;
    }
    if (flag.empty()) {
      found.push_back({ProblemCode::FLAG, "an empty flag"});
      continue;
    }
    std::optional<FlagFinding> finding = user ? check_user_flag(flag) : check_flag(flag);
    if (finding) found.push_back(std::move(*finding));
  }
}

}  // namespace zelt

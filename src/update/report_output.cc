#include "update/report_output.h"

#include <errno.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/messages.h"
#include "platform/tty.h"
#include "text/cp437.h"

namespace zelt {

namespace {

// The report's bytes, gathered in a buffer of fixed size and handed on
// whenever it is full: writing a report allocates nothing, so that however
// large it is, its memory is this buffer.
class ReportOut {
 public:
  virtual ~ReportOut() = default;

  void put(char c) {
    if (used_ == sizeof buffer_) flush();
    buffer_[used_++] = c;
  }
  void put(std::string_view text) {
    if (text.empty()) return;  // its data may be null, which memcpy may not be given
    if (text.size() <= sizeof buffer_ - used_) {
      std::memcpy(buffer_ + used_, text.data(), text.size());
      used_ += text.size();
      return;
    }
    while (!text.empty()) {
      if (used_ == sizeof buffer_) flush();
      const std::size_t n = std::min(text.size(), sizeof buffer_ - used_);
      std::memcpy(buffer_ + used_, text.data(), n);
      used_ += n;
      text.remove_prefix(n);
    }
  }
  void number(long long value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    put(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
  }
  // Hands on what the buffer holds.
  void flush() {
    if (used_ > 0) hand_on(buffer_, used_);
    used_ = 0;
  }

 protected:
  virtual void hand_on(const char* bytes, std::size_t n) = 0;

 private:
  char buffer_[64 * 1024];
  std::size_t used_ = 0;
};

// Into a string (report_text, report_json).
class StringOut : public ReportOut {
 public:
  std::string text;

 private:
  void hand_on(const char* bytes, std::size_t n) override { text.append(bytes, n); }
};

// To standard output, until a write fails.
class StandardOut : public ReportOut {
 public:
  int error = 0;  // the first write's error (errno), 0 when all went out

 private:
  void hand_on(const char* bytes, std::size_t n) override {
    if (error == 0) error = write_standard_output_text(bytes, n);
  }
};

void put_shown(ReportOut& out, std::string_view field) {
  out.put(field.empty() ? std::string_view("(none)") : field);
}

// "zone:net/node".
void put_address(ReportOut& out, const NodeAddress& a) {
  out.number(a.zone);
  out.put(':');
  out.number(a.net);
  out.put('/');
  out.number(a.node);
}

// The fields of an entry's line: its new line, or its old one when it was
// removed.
EntryFields fields_of(const ReportEntry& e) {
  return entry_fields(e.change == Change::REMOVED ? e.old_line : e.new_line);
}

// An entry changed as the text and the JSON show it, its lines read once:
// the fields of its old and its new line, and which of them differ.
struct FieldChanges {
  EntryFields was;
  EntryFields now;
  bool differs(EntryField f) const { return was[f] != now[f]; }
};

FieldChanges field_changes(const ReportEntry& e) {
  return FieldChanges{entry_fields(e.old_line), entry_fields(e.new_line)};
}

// "Name, Location, Sysop" and " (Status)" when the entry has a keyword.
void put_summary(ReportOut& out, const EntryFields& f) {
  out.put(f[EntryField::NAME]);
  out.put(", ");
  out.put(f[EntryField::LOCATION]);
  out.put(", ");
  out.put(f[EntryField::SYSOP]);
  if (!f[EntryField::STATUS].empty()) {
    out.put(" (");
    out.put(f[EntryField::STATUS]);
    out.put(')');
  }
}

// "flags: IBN -> CM,IBN; phone: ..."; the whole lines when no field
// differs (they differ only in where their commas stand).
void put_changes(ReportOut& out, const ReportEntry& e, const FieldChanges& changes) {
  bool any = false;
  for (const EntryField f : kEveryEntryField) {
    if (!changes.differs(f)) continue;
    if (any) out.put("; ");
    any = true;
    out.put(entry_field_name(f));
    out.put(": ");
    put_shown(out, changes.was[f]);
    out.put(" -> ");
    put_shown(out, changes.now[f]);
  }
  if (!any) {
    out.put("line: ");
    out.put(e.old_line);
    out.put(" -> ");
    out.put(e.new_line);
  }
}

// How a byte stands in a JSON string: as it is, behind a backslash ('"' and
// '\\'), as \u00XX (control bytes and DEL), or as the UTF-8 of its code page
// 437 character (bytes above 127).
enum JsonByte : std::uint8_t { AS_IS, BACKSLASHED, ESCAPED, CP437 };
constexpr std::array<JsonByte, 256> kJsonBytes = [] {
  std::array<JsonByte, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[c] = c < 0x20 || c == 0x7f   ? ESCAPED
               : c >= 0x80             ? CP437
               : c == '"' || c == '\\' ? BACKSLASHED
                                       : AS_IS;
  }
  return table;
}();

void json_string(ReportOut& out, std::string_view text) {
  out.put('"');
  std::size_t plain = 0;  // bytes from here on that stand as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const JsonByte how = kJsonBytes[c];
    if (how == AS_IS) continue;
    out.put(text.substr(plain, i - plain));
    plain = i + 1;
    if (how == BACKSLASHED) {
      out.put('\\');
      out.put(static_cast<char>(c));
    } else if (how == ESCAPED) {
      static const char kHex[] = "0123456789abcdef";
      const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.put(std::string_view(escape, sizeof escape));
    } else {
      out.put(cp437_utf8(c));
    }
  }
  out.put(text.substr(plain));
  out.put('"');
}

// `key` (the JSON text that stands before a value, such as `,"day":`) and
// the value.
void json_text(ReportOut& out, std::string_view key, std::string_view value) {
  out.put(key);
  json_string(out, value);
}

void json_number(ReportOut& out, std::string_view key, long long value) {
  out.put(key);
  out.number(value);
}

// Each field's key with the comma before it: `,"status":` ... `,"flags":`
// (entry_field_name's names); without the comma for the first key of an
// object.
constexpr std::array<std::string_view, kEntryFields> kFieldKeys = {
    ",\"status\":", ",\"number\":", ",\"name\":",  ",\"location\":",
    ",\"sysop\":",  ",\"phone\":",  ",\"speed\":", ",\"flags\":"};
std::string_view field_key(EntryField f) { return kFieldKeys[field_index(f)]; }
std::string_view first_key(EntryField f) { return field_key(f).substr(1); }

// How the report writes each change, in the enum's order: the mark that
// begins its line in the text, and its name in the JSON, written in one
// piece with the keys around it (`,"change":"added","address":"`).
struct ChangeWords {
  char mark;
  std::string_view json;
};
constexpr std::array<ChangeWords, 3> kChangeWords = {
    {{'+', ",\"change\":\"added\",\"address\":\""},
     {'-', ",\"change\":\"removed\",\"address\":\""},
     {'~', ",\"change\":\"changed\",\"address\":\""}}};
static_assert(static_cast<int>(Change::ADDED) == 0 && static_cast<int>(Change::REMOVED) == 1 &&
              static_cast<int>(Change::CHANGED) == 2);
const ChangeWords& words_of(Change change) {
  return kChangeWords[static_cast<std::size_t>(change)];
}

void put_text(ReportOut& out, const std::vector<WeekSection>& sections) {
  bool first = true;
  for (const WeekSection& s : sections) {
    if (!first) out.put('\n');
    first = false;
    out.put("# ");
    out.put(s.list_name);
    out.put(", day ");
    out.number(s.day);
    out.put(": ");
    out.put(s.header);
    out.put("\n# ");
    out.number(s.added);
    out.put(" added, ");
    out.number(s.removed);
    out.put(" removed, ");
    out.number(s.changed);
    out.put(" changed\n");
    for (const ReportEntry& e : s.entries) {
      out.put(change_mark(e.change));
      out.put(' ');
      put_address(out, e.address);
      out.put(' ');
      if (e.change == Change::CHANGED) {
        put_changes(out, e, field_changes(e));
      } else {
        put_summary(out, fields_of(e));
      }
      out.put('\n');
    }
  }
}

// The entry's fields but its number, `,"status":"..."` ... `,"flags":"..."`.
void put_json_fields(ReportOut& out, const EntryFields& fields) {
  // Over the fields' numbers: fewer instructions for every entry than a
  // loop over kEveryEntryField.
  for (std::size_t i = 0; i < kEntryFields; ++i) {
    const auto f = static_cast<EntryField>(i);
    if (f != EntryField::NUMBER) json_text(out, field_key(f), fields[f]);
  }
}

// `,"changes":{...}` of an entry changed: each field that differs, {"old",
// "new"}; the lines themselves under "line" when no field does.
void put_json_changes(ReportOut& out, const ReportEntry& e, const FieldChanges& changes) {
  out.put(",\"changes\":{");
  bool any = false;
  for (const EntryField f : kEveryEntryField) {
    if (!changes.differs(f)) continue;
    out.put(any ? field_key(f) : first_key(f));
    any = true;
    json_text(out, "{\"old\":", changes.was[f]);
    json_text(out, ",\"new\":", changes.now[f]);
    out.put('}');
  }
  if (!any) {
    json_text(out, "\"line\":{\"old\":", e.old_line);
    json_text(out, ",\"new\":", e.new_line);
    out.put('}');
  }
  out.put('}');
}

void put_json(ReportOut& out, const std::vector<WeekSection>& sections) {
  for (const WeekSection& s : sections) {
    json_text(out, "{\"list\":", s.list_name);
    json_number(out, ",\"day\":", s.day);
    json_text(out, ",\"header\":", s.header);
    json_number(out, ",\"added\":", s.added);
    json_number(out, ",\"removed\":", s.removed);
    json_number(out, ",\"changed\":", s.changed);
    out.put("}\n");
    for (const ReportEntry& e : s.entries) {
      json_text(out, "{\"list\":", s.list_name);
      json_number(out, ",\"day\":", s.day);
      out.put(words_of(e.change).json);
      put_address(out, e.address);
      out.put('"');
      json_number(out, ",\"zone\":", e.address.zone);
      json_number(out, ",\"net\":", e.address.net);
      json_number(out, ",\"node\":", e.address.node);
      if (e.change == Change::CHANGED) {
        const FieldChanges changes = field_changes(e);
        put_json_fields(out, changes.now);
        put_json_changes(out, e, changes);
      } else {
        put_json_fields(out, fields_of(e));
      }
      out.put("}\n");
    }
  }
}

}  // namespace

char change_mark(Change change) { return words_of(change).mark; }

std::string report_text(const std::vector<WeekSection>& sections) {
  StringOut out;
  put_text(out, sections);
  out.flush();
  return std::move(out.text);
}

std::string report_json(const std::vector<WeekSection>& sections) {
  StringOut out;
  put_json(out, sections);
  out.flush();
  return std::move(out.text);
}

ExitCode write_report(const std::vector<WeekSection>& sections, bool json, ExitCode code) {
  if (sections.empty()) return code;
  StandardOut out;
  if (json) {
    put_json(out, sections);
  } else {
    put_text(out, sections);
  }
  out.flush();
  const int error = out.error;
  if (error == 0 || error == EPIPE) return code;
  const std::string line =
      error_line_text(kReportNotWritten, on_standard_output(error_number_text(error)));
  write_standard_error_text(line.data(), line.size());
  return code == EXIT_OK ? EXIT_OUTPUT_LOST : code;
}

}  // namespace zelt

#include "run/report_output.h"

#include <errno.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "base/messages.h"
#include "platform/tty.h"
#include "tui/cp437.h"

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
    last_ = c;
  }
  void put(std::string_view text) {
    if (text.empty()) return;
    last_ = text.back();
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
  // The last byte put (0 before the first).
  char last() const { return last_; }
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
  char last_ = 0;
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

// "Name, Location, Sysop" and " (Status)" when the entry has a keyword.
void put_summary(ReportOut& out, std::string_view line) {
  const EntryFields f = entry_fields(line);
  out.put(f[NAME]);
  out.put(", ");
  out.put(f[LOCATION]);
  out.put(", ");
  out.put(f[SYSOP]);
  if (!f[STATUS].empty()) {
    out.put(" (");
    out.put(f[STATUS]);
    out.put(')');
  }
}

// "flags: IBN -> CM,IBN; phone: ..."; the whole lines when no field
// differs (they differ only in where their commas stand).
void put_changes(ReportOut& out, std::string_view old_line, std::string_view new_line) {
  const EntryFields was = entry_fields(old_line);
  const EntryFields now = entry_fields(new_line);
  bool any = false;
  for (int i = 0; i < kEntryFields; ++i) {
    if (was[i] == now[i]) continue;
    if (any) out.put("; ");
    any = true;
    out.put(entry_field_name(i));
    out.put(": ");
    put_shown(out, was[i]);
    out.put(" -> ");
    put_shown(out, now[i]);
  }
  if (!any) {
    out.put("line: ");
    out.put(old_line);
    out.put(" -> ");
    out.put(new_line);
  }
}

void json_string(ReportOut& out, std::string_view text) {
  out.put('"');
  std::size_t plain = 0;  // bytes from the start of `text` that stand as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') continue;
    out.put(text.substr(plain, i - plain));
    plain = i + 1;
    if (c == '"' || c == '\\') {
      out.put('\\');
      out.put(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out.put(escape);
    } else {
      out.put(cp437_utf8(c));
    }
  }
  out.put(text.substr(plain));
  out.put('"');
}

void json_key(ReportOut& out, const char* key) {
  if (out.last() != '{') out.put(',');
  json_string(out, key);
  out.put(':');
}

void json_text(ReportOut& out, const char* key, std::string_view value) {
  json_key(out, key);
  json_string(out, value);
}

void json_number(ReportOut& out, const char* key, long long value) {
  json_key(out, key);
  out.number(value);
}

void json_fields(ReportOut& out, std::string_view line) {
  const EntryFields f = entry_fields(line);
  for (int i = 0; i < kEntryFields; ++i) {
    if (i != NUMBER) json_text(out, entry_field_name(i), f[i]);
  }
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
      out.put(e.change);
      out.put(' ');
      put_address(out, e.address);
      out.put(' ');
      if (e.change == '+') put_summary(out, e.new_line);
      if (e.change == '-') put_summary(out, e.old_line);
      if (e.change == '~') put_changes(out, e.old_line, e.new_line);
      out.put('\n');
    }
  }
}

void put_json(ReportOut& out, const std::vector<WeekSection>& sections) {
  for (const WeekSection& s : sections) {
    out.put('{');
    json_text(out, "list", s.list_name);
    json_number(out, "day", s.day);
    json_text(out, "header", s.header);
    json_number(out, "added", s.added);
    json_number(out, "removed", s.removed);
    json_number(out, "changed", s.changed);
    out.put("}\n");
    for (const ReportEntry& e : s.entries) {
      out.put('{');
      json_text(out, "list", s.list_name);
      json_number(out, "day", s.day);
      json_text(out, "change", e.change == '+' ? "added" : e.change == '-' ? "removed" : "changed");
      json_key(out, "address");
      out.put('"');
      put_address(out, e.address);
      out.put('"');
      json_number(out, "zone", e.address.zone);
      json_number(out, "net", e.address.net);
      json_number(out, "node", e.address.node);
      json_fields(out, e.change == '-' ? e.old_line : e.new_line);
      if (e.change == '~') {
        const EntryFields was = entry_fields(e.old_line);
        const EntryFields now = entry_fields(e.new_line);
        json_key(out, "changes");
        out.put('{');
        bool any = false;
        for (int i = 0; i < kEntryFields; ++i) {
          if (was[i] == now[i]) continue;
          any = true;
          json_key(out, entry_field_name(i));
          out.put('{');
          json_text(out, "old", was[i]);
          json_text(out, "new", now[i]);
          out.put('}');
        }
        if (!any) {  // no field differs: the lines themselves
          json_key(out, "line");
          out.put('{');
          json_text(out, "old", e.old_line);
          json_text(out, "new", e.new_line);
          out.put('}');
        }
        out.put('}');
      }
      out.put("}\n");
    }
  }
}

}  // namespace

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
  const std::string line = std::string("zelt: ") + kReportNotWritten +
                           " (standard output: " + error_number_text(error) + ")\n";
  write_standard_error_text(line.data(), line.size());
  return code == EXIT_OK ? EXIT_OUTPUT_LOST : code;
}

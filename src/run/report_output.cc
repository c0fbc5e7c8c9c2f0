#include "run/report_output.h"

#include <errno.h>

#include <cstdio>
#include <string_view>

#include "base/messages.h"
#include "platform/tty.h"
#include "tui/cp437.h"

namespace {

std::string shown(std::string_view field) {
  return field.empty() ? std::string("(none)") : std::string(field);
}

// "Name, Location, Sysop" and " (Status)" when the entry has a keyword.
std::string entry_summary(const std::string& line) {
  const EntryFields f = entry_fields(line);
  std::string text;
  text.append(f[NAME]).append(", ").append(f[LOCATION]).append(", ").append(f[SYSOP]);
  if (!f[STATUS].empty()) text.append(" (").append(f[STATUS]).append(")");
  return text;
}

// "flags: IBN -> CM,IBN; phone: ..."; the whole lines when no field
// differs (they differ only in where their commas stand).
std::string entry_changes(const std::string& old_line, const std::string& new_line) {
  const EntryFields was = entry_fields(old_line);
  const EntryFields now = entry_fields(new_line);
  std::string text;
  for (int i = 0; i < kEntryFields; ++i) {
    if (was[i] == now[i]) continue;
    if (!text.empty()) text += "; ";
    text.append(entry_field_name(i)).append(": ");
    text.append(shown(was[i])).append(" -> ").append(shown(now[i]));
  }
  if (text.empty()) text = "line: " + old_line + " -> " + new_line;
  return text;
}

void json_string(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (c >= 0x80) {
      out += cp437_utf8(c);
    } else {
      out += ch;
    }
  }
  out += '"';
}

void json_key(std::string& out, const char* key) {
  out += out.back() == '{' ? "" : ",";
  json_string(out, key);
  out += ':';
}

void json_text(std::string& out, const char* key, std::string_view value) {
  json_key(out, key);
  json_string(out, value);
}

void json_number(std::string& out, const char* key, long long value) {
  json_key(out, key);
  out += std::to_string(value);
}

void json_fields(std::string& out, const std::string& line) {
  const EntryFields f = entry_fields(line);
  for (int i = 0; i < kEntryFields; ++i) {
    if (i != NUMBER) json_text(out, entry_field_name(i), f[i]);
  }
}

}  // namespace

std::string report_text(const std::vector<WeekSection>& sections) {
  std::string out;
  for (const WeekSection& s : sections) {
    if (!out.empty()) out += '\n';
    out += "# " + s.list_name + ", day " + std::to_string(s.day) + ": " + s.header + '\n';
    out += "# " + std::to_string(s.added) + " added, " + std::to_string(s.removed) + " removed, " +
           std::to_string(s.changed) + " changed\n";
    for (const ReportEntry& e : s.entries) {
      out += e.change;
      out += ' ';
      out += address_text(e.address);
      out += ' ';
      if (e.change == '+') out += entry_summary(e.new_line);
      if (e.change == '-') out += entry_summary(e.old_line);
      if (e.change == '~') out += entry_changes(e.old_line, e.new_line);
      out += '\n';
    }
  }
  return out;
}

std::string report_json(const std::vector<WeekSection>& sections) {
  std::string out;
  for (const WeekSection& s : sections) {
    out += '{';
    json_text(out, "list", s.list_name);
    json_number(out, "day", s.day);
    json_text(out, "header", s.header);
    json_number(out, "added", s.added);
    json_number(out, "removed", s.removed);
    json_number(out, "changed", s.changed);
    out += "}\n";
    for (const ReportEntry& e : s.entries) {
      out += '{';
      json_text(out, "list", s.list_name);
      json_number(out, "day", s.day);
      json_text(out, "change", e.change == '+' ? "added" : e.change == '-' ? "removed" : "changed");
      json_text(out, "address", address_text(e.address));
      json_number(out, "zone", e.address.zone);
      json_number(out, "net", e.address.net);
      json_number(out, "node", e.address.node);
      json_fields(out, e.change == '-' ? e.old_line : e.new_line);
      if (e.change == '~') {
        const EntryFields was = entry_fields(e.old_line);
        const EntryFields now = entry_fields(e.new_line);
        json_key(out, "changes");
        out += '{';
        for (int i = 0; i < kEntryFields; ++i) {
          if (was[i] == now[i]) continue;
          json_key(out, entry_field_name(i));
          out += '{';
          json_text(out, "old", was[i]);
          json_text(out, "new", now[i]);
          out += '}';
        }
        if (out.back() == '{') {  // no field differs: the lines themselves
          json_key(out, "line");
          out += '{';
          json_text(out, "old", e.old_line);
          json_text(out, "new", e.new_line);
          out += '}';
        }
        out += '}';
      }
      out += "}\n";
    }
  }
  return out;
}

ExitCode write_report(const std::vector<WeekSection>& sections, bool json, ExitCode code) {
  if (sections.empty()) return code;
  const std::string text = json ? report_json(sections) : report_text(sections);
  const int error = write_standard_output_text(text.data(), text.size());
  if (error == 0 || error == EPIPE) return code;
  const std::string line = std::string("zelt: ") + kReportNotWritten +
                           " (standard output: " + error_number_text(error) + ")\n";
  write_standard_error_text(line.data(), line.size());
  return code == EXIT_OK ? EXIT_OUTPUT_LOST : code;
}

#include "check/check_files.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>

#include "archive/archive.h"
#include "archive/detect.h"
#include "base/messages.h"
#include "check/list_check.h"
#include "platform/tty.h"
#include "text/ascii.h"
#include "text/path_parts.h"
#include "update/archived_nodediff.h"
#include "update/path_text.h"

namespace zelt {

namespace {

// Output is handed on in pieces of about this size.
constexpr std::size_t kFlushAt = 64 * 1024;
// A plain list is read in pieces of this size.
constexpr std::size_t kReadBlock = 256 * 1024;
// The largest archive file read, as the update's archives: the limit of a
// member.
constexpr std::size_t kMaxArchiveFileBytes = kMaxMemberBytes;

// A list read for checking out of an archive: its bytes, the member's name,
// and the day number that name gives.
struct LoadedList {
  explicit LoadedList(std::pmr::memory_resource* memory) : bytes(memory) {}
  std::pmr::vector<std::uint8_t> bytes;
  std::string member;
  std::optional<int> name_day;  // the member's extension when it is three digits
};

// A path as the lines name it: a byte that is not printable ASCII as '?'.
std::string shown_path(std::string_view path) {
  std::string shown(path);
  for (char& c : shown) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7f) c = '?';
  }
  return shown;
}

// Appends `text` to `out` as a JSON string: quotes and backslashes escaped,
// every byte that is not printable ASCII as \u00XX.
void json_string(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 0x20 || c >= 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  out += '"';
}

// The check's standard output: kept in a buffer and handed on in large
// pieces; after a failed write nothing more is written and the error stays.
class Writer {
 public:
  explicit Writer(TextOutput& out) : out_(out) {}

  std::string& buffer() { return buffer_; }
  void line_done() {
    if (buffer_.size() >= kFlushAt) flush();
  }
  void flush() {
    if (error_ == 0 && !buffer_.empty()) error_ = out_.write(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  int error() const { return error_; }

 private:
  TextOutput& out_;
  std::string buffer_;
  int error_ = 0;
};

// How the lines of one list name it: the path as given, an archive's
// member as ARCHIVE(MEMBER); in JSON the path and the member apart.
struct ListName {
  ListName(const std::string& path, const std::string& member) {
    shown = shown_path(path);
    if (!member.empty()) shown += "(" + shown_path(member) + ")";
    json_string(json, path);
    if (!member.empty()) {
      json += ",\"member\":";
      json_string(json, member);
    }
  }
  std::string shown;  // FILE of the text lines
  std::string json;   // "PATH" or "PATH","member":"MEMBER"
};

// Writes the problems of one list as they are found.
class ProblemLines : public ProblemSink {
 public:
  ProblemLines(Writer& writer, const ListName& name, bool json)
      : writer_(writer), name_(name), json_(json) {}

  void problem(const Problem& found) override {
    std::string& out = writer_.buffer();
    const ProblemClass& kind = problem_class(found.code);
    if (json_) {
      out += "{\"kind\":\"problem\",\"file\":";
      out += name_.json;
      out += ",\"line\":";
      out += std::to_string(found.line);
      out += ",\"code\":\"";
      out += kind.name;
      out += "\",\"severity\":\"";
      out += severity_name(kind.severity);
      out += "\",\"text\":";
      json_string(out, found.text);
      out += "}\n";
    } else {
      out += name_.shown;
      out += ':';
      out += std::to_string(found.line);
      out += ": ";
      out += kind.name;
      out += ": ";
      out += severity_name(kind.severity);
      out += ": ";
      out += found.text;
      out += '\n';
    }
    writer_.line_done();
  }

 private:
  Writer& writer_;
  const ListName& name_;
  bool json_;
};

// A CRC as a header writes it: five digits, leading zeros included.
std::string crc_text(std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%05u", static_cast<unsigned>(value));
  return text;
}

// "ok", "differs" or "none" (no check value in the header).
const char* crc_state(const ListSummary& s) {
  if (!s.header_crc) return "none";
  return s.crc_differs() ? "differs" : "ok";
}

// "1 error", "2 errors".
std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Writes the summary line of the list `name` (see check_lists).
void summary_line(Writer& writer, const ListName& name, const ListSummary& s, bool json) {
  std::string& out = writer.buffer();
  if (json) {
    out += "{\"kind\":\"summary\",\"file\":";
    out += name.json;
    out += ",\"header_crc\":";
    out += s.header_crc ? std::to_string(*s.header_crc) : "null";
    out += ",\"computed_crc\":" + std::to_string(s.computed_crc);
    out += ",\"crc\":\"";
    out += crc_state(s);
    out += "\",\"lines\":" + std::to_string(s.lines);
    out += ",\"entries\":" + std::to_string(s.entries);
    out += ",\"errors\":" + std::to_string(s.errors);
    out += ",\"warnings\":" + std::to_string(s.warnings);
    out += ",\"notes\":" + std::to_string(s.notes);
    out += "}\n";
  } else {
    out += name.shown;
    out += ": CRC header ";
    out += s.header_crc ? crc_text(*s.header_crc) : std::string("none");
    out += ", computed " + crc_text(s.computed_crc) + " (" + crc_state(s) + "); ";
    out += counted(s.entries, "entry", "entries") + "; ";
    out += counted(s.errors, "error", "errors") + ", ";
    out += counted(s.warnings, "warning", "warnings") + ", ";
    out += counted(s.notes, "note", "notes") + "\n";
  }
  writer.line_done();
}

// Writes "zelt: MESSAGE (DETAIL)" to `err`; a line that cannot be written
// is lost with nothing else to tell it.
void error_line(TextOutput& err, const char* message, const std::string& detail) {
  const std::string line = error_line_text(message, detail);
  err.write(line.data(), line.size());
}

// True when `name` is `stem`, a dot and three digits whose last two are
// `last_two` (compared case-blind in a-z).
bool member_of_day(std::string_view name, std::string_view stem, std::string_view last_two) {
  if (name.size() != stem.size() + 4 || name[stem.size()] != '.') return false;
  if (!names_equal_case_blind(name.substr(0, stem.size()), stem)) return false;
  const std::string_view digits = name.substr(stem.size() + 1);
  return three_digits(digits) && digits.substr(1) == last_two;
}

// True for a regular member that is not known to be empty.
bool holds_bytes(const ArchiveMember& m) { return m.regular && !(m.size_known && m.size == 0); }

// The members of `listing` that are lists to check (see load_lists), or
// the reason there is none, its separator first (": the archive holds no
// file").
std::optional<std::string> choose_members(const ArchiveListing& listing, std::string_view name,
                                          std::vector<const ArchiveMember*>& chosen) {
  const DotSplit parts = split_at_last_dot(name);
  const std::string_view last_two =
      parts.extension.size() >= 2 ? parts.extension.substr(parts.extension.size() - 2) : "";
  if (parts.has_dot && last_two.size() == 2 && is_digit(last_two[0]) && is_digit(last_two[1])) {
    for (const ArchiveMember& m : listing.members) {
      if (holds_bytes(m) && member_of_day(name_part(m.name), parts.stem, last_two)) {
        chosen.push_back(&m);
      }
    }
    if (!chosen.empty()) return std::nullopt;
  }
  int regular = 0;
  for (const ArchiveMember& m : listing.members) {
    if (!holds_bytes(m)) continue;
    ++regular;
    chosen.assign(1, &m);
  }
  if (regular == 1) return std::nullopt;
  chosen.clear();
  if (regular == 0) return std::string(kArchiveHoldsNoFile);
  return archive_holds_no_list(regular, std::string(parts.stem));
}

// What the lists checked so far come to.
struct Outcome {
  bool out_of_memory = false;
  bool not_checked = false;
  bool crc_differs = false;
  bool errors = false;

  void add(const ListSummary& summary) {
    crc_differs = crc_differs || summary.crc_differs();
    errors = errors || summary.errors > 0;
  }
};

// Fills `bytes` from `file`'s position, up to its size; false when a read
// fails.  Fewer bytes only at the end of the file.
bool read_block(FileHandle& file, std::pmr::vector<std::uint8_t>& bytes, std::size_t size) {
  bytes.resize(size);
  std::size_t filled = 0;
  while (filled < size) {
    const long got = file.read(bytes.data() + filled, size - filled);
    if (got < 0) return false;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return true;
}

// Why a read of `file` failed, as the lines say it behind its name:
// ": read error", and ": " and the reason when the file gives one.
std::string read_failure(FileHandle& file) {
  const std::string why = file.last_failure();
  return why.empty() ? std::string(kReadError) : kReadError + (": " + why);
}

// Why an archive of `format` could not be read, behind its name: ": ZIP
// archive: " and the reader's `message`.
std::string archive_failure(ArchiveFormat format, const std::string& message) {
  return ": " + std::string(format_name(format)) + kArchiveOfFormat + message;
}

// Unpacks the lists of the archive `bytes` (the file `name`) into `lists`;
// returns why it cannot (as check_file), or nullopt.
std::optional<std::string> archive_lists(std::span<const std::uint8_t> bytes, std::string_view name,
                                         std::pmr::memory_resource& memory,
                                         std::vector<LoadedList>& lists) {
  ArchiveListing listing(&memory);
  const ArchiveError listed = list_archive(bytes, listing);
  if (listed.code == ArchiveErrorCode::OUT_OF_MEMORY) throw std::bad_alloc();
  if (!listed.ok()) return archive_failure(listing.format, listed.message);
  std::vector<const ArchiveMember*> members;
  if (std::optional<std::string> none = choose_members(listing, name, members)) return none;
  for (const ArchiveMember* member : members) {
    LoadedList list(&memory);
    if (member->size_known) {
      list.bytes.reserve(
          static_cast<std::size_t>(std::min<std::uint64_t>(member->size, kMaxMemberBytes)));
    }
    BufferSink sink(list.bytes);
    const ArchiveError extracted =
        extract_member(bytes, listing.format, *member, sink, memory, kMaxMemberBytes);
    if (extracted.code == ArchiveErrorCode::OUT_OF_MEMORY) throw std::bad_alloc();
    if (!extracted.ok()) return archive_failure(listing.format, extracted.message);
    list.member = std::string(name_part(member->name));
    list.name_day = day_from_entry(list.member);
    lists.push_back(std::move(list));
  }
  return std::nullopt;
}

// Checks the file `path` and writes its lists' lines; returns why it was
// not checked, as it stands behind the file's name (": read error"), or
// nullopt.  A list is written only once it is checked whole: a read that
// fails half-way leaves nothing of it.
std::optional<std::string> check_file(FileSystem& files, const std::string& path,
                                      std::pmr::memory_resource& memory,
                                      const CheckRequest& request, Writer& writer, TextOutput& err,
                                      Outcome& outcome) {
  std::unique_ptr<FileHandle> file = files.open_for_reading(path);
  if (!file) {
    const std::string why = files.last_open_failure();
    return ": " + (why.empty() ? std::string(kCannotBeOpened) : why);
  }
  std::pmr::vector<std::uint8_t> block(&memory);
  if (!read_block(*file, block, kReadBlock)) return read_failure(*file);
  const std::string_view name = name_part(path);
  std::span<const std::uint8_t> first(block.data(), block.size());
  if (detect_archive_format(first) != ArchiveFormat::NONE) {
    // An archive is read whole, within the limit of every archive.
    std::pmr::vector<std::uint8_t> more(&memory);
    while (block.size() <= kMaxArchiveFileBytes) {
      if (!read_block(*file, more, kReadBlock)) return read_failure(*file);
      if (more.empty()) break;
      block.insert(block.end(), more.begin(), more.end());
    }
    if (block.size() > kMaxArchiveFileBytes) return std::string(kArchiveOver64MiB);
    file.reset();
    std::vector<LoadedList> lists;
    if (std::optional<std::string> why =
            archive_lists({block.data(), block.size()}, name, memory, lists)) {
      return why;
    }
    for (const LoadedList& list : lists) {
      const ListName list_name(path, list.member);
      const std::span<const std::uint8_t> bytes(list.bytes.data(), list.bytes.size());
      if (std::optional<std::string> shape = not_a_list(bytes)) {
        writer.flush();
        outcome.not_checked = true;
        error_line(err, kListNotChecked, list_name.shown + kNotANodelist + *shape);
        continue;
      }
      ProblemLines lines(writer, list_name, request.json);
      const ListSummary summary = check_list(bytes, list.name_day, lines);
      if (!request.quiet) summary_line(writer, list_name, summary, request.json);
      outcome.add(summary);
    }
    return std::nullopt;
  }
  if (std::optional<std::string> shape = not_a_list(first)) return kNotANodelist + *shape;
  const ListName list_name(path, "");
  ProblemLines lines(writer, list_name, request.json);
  ListChecker checker(day_from_entry(name), lines);
  while (!block.empty()) {
    checker.feed({block.data(), block.size()});
    if (!read_block(*file, block, kReadBlock)) return read_failure(*file);
  }
  file.reset();
  const ListSummary summary = checker.finish();
  if (!request.quiet) summary_line(writer, list_name, summary, request.json);
  outcome.add(summary);
  return std::nullopt;
}

}  // namespace

int StandardOutput::write(const char* bytes, std::size_t n) {
  return write_standard_output_text(bytes, n);
}

int StandardError::write(const char* bytes, std::size_t n) {
  return write_standard_error_text(bytes, n);
}

ExitCode check_lists(FileSystem& files, std::pmr::memory_resource& memory,
                     const CheckRequest& request, TextOutput& out, TextOutput& err) {
  Writer writer(out);
  Outcome outcome;
  for (const std::string& path : request.files) {
    std::optional<std::string> why;
    try {
      why = check_file(files, path, memory, request, writer, err, outcome);
    } catch (const std::bad_alloc&) {
      // Memory that cannot be had is no fault of the list: said as such,
      // and the run ends as any run does that runs out of memory.
      writer.flush();
      outcome.out_of_memory = true;
      error_line(err, kMemoryAllocationError, memory_ran_out_checking(shown_path(path)));
      continue;
    }
    if (why) {
      // In file order with the other files' lines.
      writer.flush();
      outcome.not_checked = true;
      error_line(err, kListNotChecked, shown_path(path) + *why);
    }
  }
  writer.flush();
  ExitCode code = outcome.out_of_memory ? EXIT_NO_MEMORY
                  : outcome.not_checked ? EXIT_NOT_CHECKED
                  : outcome.crc_differs ? EXIT_CRC_FAILURE
                  : outcome.errors      ? EXIT_LIST_ERRORS
                                        : EXIT_OK;
  const int error = writer.error();
  if (error != 0 && error != EPIPE) {
    error_line(err, kCheckNotWritten, on_standard_output(error_number_text(error)));
    if (code == EXIT_OK) code = EXIT_OUTPUT_LOST;
  }
  return code;
}

}  // namespace zelt

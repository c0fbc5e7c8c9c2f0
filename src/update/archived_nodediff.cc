#include "update/archived_nodediff.h"

#include <span>
#include <string_view>

#include "archive/archive.h"

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr const char* kArchiveLibraryMissing = "Archive library missing, archive passed over";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The name of `path` without its directory or drive.
std::string_view file_name_of(std::string_view path) {
  const std::size_t sep = path.find_last_of("\\/:");
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

// Splits a file name at its last dot; no dot: the whole name is the stem.
void split_name(std::string_view name, std::string_view& stem, std::string_view& extension) {
  const std::size_t dot = name.rfind('.');
  stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// Looks for the nodediff in the archive `bytes`, a file whose path is `path`.
NodediffInArchive find_in(std::span<const std::uint8_t> bytes, const std::string& path) {
  std::string_view stem, extension;
  split_name(file_name_of(path), stem, extension);
  return find_nodediff_in_archive(bytes, stem, extension);
}

// Writes the unpacked member to the scratch file; a short write (the disk
// full) stops the unpacking.
class FileSink : public MemberSink {
 public:
  explicit FileSink(FileHandle& file) : file_(file) {}

  bool write(const std::uint8_t* bytes, std::size_t n) override {
    return file_.write(bytes, n) == static_cast<long>(n);
  }

 private:
  FileHandle& file_;
};

}  // namespace

bool archive_extension(const std::string& name) {
  const std::string_view file_name = file_name_of(name);
  std::string_view stem, extension;
  split_name(file_name, stem, extension);
  return file_name.find('.') != std::string_view::npos && extension.size() == 3 &&
         is_digit(extension[1]) && is_digit(extension[2]);
}

bool read_whole_file(Run& run, const std::string& path, std::vector<std::uint8_t>& bytes,
                     std::uint64_t limit) {
  bytes.clear();
  std::unique_ptr<FileHandle> file = run.platform.files.open_for_reading(path);
  if (!file) return false;
  std::uint8_t chunk[kReadChunk];
  for (;;) {
    const long got = file->read(chunk, sizeof chunk);
    if (got < 0) return false;
    if (got == 0) return true;
    if (bytes.size() + static_cast<std::size_t>(got) > limit) return false;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

std::optional<int> archived_nodediff_day(Run& run, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!read_whole_file(run, path, bytes)) return std::nullopt;
  const NodediffInArchive found = find_in(bytes, path);
  // Without the library the archive cannot be read at all: said on the
  // screen, with the reason, where a damaged archive passes in silence.
  if (found.error.code == ArchiveErrorCode::NO_LIBRARY) {
    run.screens.error_box(kArchiveLibraryMissing, path + ": " + found.error.message);
  }
  if (!found.error.ok()) return std::nullopt;
  return found.day;
}

std::unique_ptr<FileHandle> unpack_nodediff(Run& run, const PassFiles& files) {
  std::vector<std::uint8_t> bytes;
  if (!read_whole_file(run, files.nodediff_path, bytes)) return nullptr;
  const NodediffInArchive found = find_in(bytes, files.nodediff_path);
  if (!found.error.ok() || found.day != files.new_day) return nullptr;
  std::unique_ptr<FileHandle> scratch = run.platform.files.create_temporary(files.nodediff_path);
  if (!scratch) return nullptr;
  FileSink sink(*scratch);
  if (!extract_member(bytes, found.format, found.member, sink, kMaxMemberBytes).ok()) {
    return nullptr;
  }
  if (!scratch->seek_from_start(0)) return nullptr;
  return scratch;
}

#include "crc/verify.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_codes.h"
#include "base/messages.h"
#include "crc/crc16.h"
#include "crc/crc16_engine.h"
#include "platform/dos_text.h"

namespace zelt {

namespace {

// The header value starts this many bytes before the end of the header line
// (CR and LF included), where a line ending in " 12345\r\n" has its space.
constexpr std::size_t kHeaderValueOffset = 8;

// The block buffer of one verification, released when it goes out of scope
// or earlier by release().
class BlockBuffer {
 public:
  BlockBuffer(Allocator& memory, char* block) : memory_(memory), block_(block) {}
  ~BlockBuffer() { release(); }
  BlockBuffer(const BlockBuffer&) = delete;
  BlockBuffer& operator=(const BlockBuffer&) = delete;

  std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(block_); }
  void release() {
    memory_.release(block_);
    block_ = nullptr;
  }

 private:
  Allocator& memory_;
  char* block_;
};

// What one read of the whole file found.
struct NodelistScan {
  bool read_failed = false;
  std::uint16_t reg = 0;                       // CRC register over the body
  std::uint8_t tail[kHeaderValueOffset] = {};  // last bytes of the header line
  std::size_t tail_length = 0;
  int last_byte = -1;  // the file's last byte, -1 for an empty file
};

// Keeps the last kHeaderValueOffset bytes of the header line seen so far.
void keep_header_tail(NodelistScan& scan, const std::uint8_t* bytes, std::size_t n) {
  if (n >= kHeaderValueOffset) {
    std::memcpy(scan.tail, bytes + n - kHeaderValueOffset, kHeaderValueOffset);
    scan.tail_length = kHeaderValueOffset;
    return;
  }
  std::size_t keep =
      scan.tail_length + n > kHeaderValueOffset ? kHeaderValueOffset - n : scan.tail_length;
  std::memmove(scan.tail, scan.tail + scan.tail_length - keep, keep);
  std::memcpy(scan.tail + keep, bytes, n);
  scan.tail_length = keep + n;
}

// Reads the whole file from its start.  The header line is
// every byte up to and including the first line feed (the whole file when
// there is none), of any length; it does not enter the CRC.  Every body byte
// does, except a Ctrl-Z that is the last byte of the file: the last byte of
// each block is held back until the next read shows whether more follows,
// so the result does not depend on where the blocks end.
NodelistScan scan_nodelist(FileHandle& file, std::uint8_t* block) {
  NodelistScan scan;
  bool in_header = true;
  int held = -1;
  for (;;) {
    long got = file.read(block, kCrcBlockSize);
    if (got < 0) {
      scan.read_failed = true;
      return scan;
    }
    if (got == 0) break;
    const std::uint8_t* p = block;
    std::size_t n = static_cast<std::size_t>(got);
    scan.last_byte = p[n - 1];
    if (in_header) {
      const void* lf = std::memchr(p, '\n', n);
      std::size_t take =
          lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - p) + 1 : n;
      keep_header_tail(scan, p, take);
      p += take;
      n -= take;
      if (lf) in_header = false;
    }
    if (n == 0) continue;
    if (held >= 0) scan.reg = crc16_update(scan.reg, static_cast<std::uint8_t>(held));
    scan.reg = crc16_update_fast(kCrcBlockTable, scan.reg, p, n - 1);
    held = p[n - 1];
  }
  if (held >= 0 && held != kCtrlZ) {
    scan.reg = crc16_update(scan.reg, static_cast<std::uint8_t>(held));
  }
  return scan;
}

// The number at the eighth byte from the end of the header line (from its
// first byte when the line is shorter): blanks skipped, an optional sign,
// then decimal digits up to the first other byte; no digits give 0.  The low
// 16 bits of the number count.
std::uint16_t header_value(const NodelistScan& scan) {
  const std::string_view tail(reinterpret_cast<const char*>(scan.tail), scan.tail_length);
  std::size_t i = 0;
  while (i < tail.size() && is_blank(tail[i])) ++i;
  return static_cast<std::uint16_t>(read_signed_decimal(tail, i).value);
}

// What marking a wrong list came to.
struct Marking {
  std::string not_marked;  // why the marker is not (whole) in the file
  std::string not_synced;  // why the marked file may not be on disk
  bool ctrl_z_placed = true;
};

// Appends the improper-CRC marker and flushes the file to disk, so that a
// crash after the box never leaves the wrong list looking like a good one.
// Under /Z the marker takes the place of the final Ctrl-Z, which is written
// again after it; a file that does not end in Ctrl-Z keeps all of its bytes
// and gets the marker and the Ctrl-Z behind them.
Marking mark_improper_crc(Run& run, FileHandle& file, int last_byte) {
  Marking marking;
  const bool over_ctrl_z = run.options.ctrl_z && last_byte == kCtrlZ;
  if (!file.seek_from_end(over_ctrl_z ? -1 : 0) ||
      file.write(kImproperCrcMarker, kImproperCrcMarkerSize) !=
          static_cast<long>(kImproperCrcMarkerSize)) {
    marking.not_marked = file.last_failure();
    if (marking.not_marked.empty()) marking.not_marked = kWriteFailedWithoutReason;
  }
  if (run.options.ctrl_z) marking.ctrl_z_placed = file.write(&kCtrlZ, 1) == 1;
  if (!file.sync()) marking.not_synced = file.last_failure();
  return marking;
}

// The ending after a mismatch or a failed read: the file is closed (the
// marker on disk) and the run ends with EXIT_CRC_FAILURE.
[[noreturn]] void end_on_crc_failure(FileHandle* file) {
  if (file != nullptr) file->close();
  end_process(EXIT_CRC_FAILURE);
}

}  // namespace

NodelistCrc nodelist_crc(FileHandle& file) {
  std::vector<std::uint8_t> block(kCrcBufferSize);
  const NodelistScan scan = scan_nodelist(file, block.data());
  NodelistCrc result;
  result.read_failed = scan.read_failed;
  result.claimed = header_value(scan);
  result.computed = crc16_finish(scan.reg);
  return result;
}

void verify_new_nodelist(Run& run, const std::string& path) {
  Screens& screens = run.screens;
  screens.begin_crc_check();

  char* block = run.platform.memory.allocate(kCrcBufferSize, true);
  if (block == nullptr) {
    screens.error_box(kMemoryAllocationError, no_crc_buffer(path));
    end_process(EXIT_NO_MEMORY);
  }
  BlockBuffer buffer(run.platform.memory, block);

  // Reading needs no write permission: a list created read-only (a umask
  // without the owner's write bit) is checked like any other.  A list that
  // cannot be read at all, or whose read fails, is not known to be good: the
  // run stops before anything trusts it (no erasing, no compilers), and the
  // file is left as it is.
  std::unique_ptr<FileHandle> file = run.platform.files.open_for_reading(path);
  NodelistScan scan;
  if (file) scan = scan_nodelist(*file, buffer.bytes());
  buffer.release();
  if (!file || scan.read_failed) {
    std::string detail = path + ": " + run.platform.files.last_open_failure();
    if (file) {
      const std::string why = file->last_failure();
      detail = why.empty() ? path + kReadError : path + kReadError + ": " + why;
    }
    screens.error_box(kCrcReadErrorMessage, detail);
    end_on_crc_failure(file.get());
  }

  std::uint16_t computed = crc16_finish(scan.reg);
  std::uint16_t claimed = header_value(scan);
  if (computed == claimed) {
    screens.end_crc_check();
    file->close();
    return;
  }

  // The file is marked before the box waits for its key, so that a run
  // interrupted there never leaves a wrong list looking like a good one.
  // Only the marking needs write access; a list that cannot be opened for it
  // stays unmarked, and the run still ends as a mismatch.
  file->close();
  file = run.platform.files.open_existing(path);
  Marking marking;
  if (file) {
    marking = mark_improper_crc(run, *file, scan.last_byte);
  } else {
    marking.not_marked = run.platform.files.last_open_failure();
  }
  screens.show_crc_values(claimed, computed);
  std::string detail = header_and_computed(path, claimed, computed);
  if (!marking.not_marked.empty()) detail += not_marked(marking.not_marked);
  if (!marking.not_synced.empty()) detail += marker_not_on_disk(marking.not_synced);
  screens.error_box(kCrcMismatch, detail);
  if (!marking.ctrl_z_placed) {
    screens.error_box(kCtrlZNotPlaced, path + kWriteFailed);
  }
  end_on_crc_failure(file.get());
}

}  // namespace zelt

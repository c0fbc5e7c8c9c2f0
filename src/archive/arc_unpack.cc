#include "archive/arc_unpack.h"

#include <memory_resource>
#include <vector>

namespace zelt {

namespace {

// How a decoder ended.
enum class Ended {
  CLEANLY,        // the packed data ran out, or its end code came
  BROKEN,         // the packed data cannot be what ARC wrote
  OUTPUT_FAILED,  // the output refused a byte (its failure says why)
};

// The packed bytes, read one at a time.
class ByteInput {
 public:
  ByteInput(const std::uint8_t* bytes, std::size_t n) : bytes_(bytes), n_(n) {}

  // The next byte, or -1 once the input is used up.
  int get() { return pos_ < n_ ? bytes_[pos_++] : -1; }

 private:
  const std::uint8_t* bytes_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

// Bytes straight into the output.
class Direct {
 public:
  explicit Direct(MemberOutput& out) : out_(out) {}
  bool put(std::uint8_t byte) { return out_.put(byte); }

 private:
  MemberOutput& out_;
};

// Undoes ARC's run packing on the way into the output.  The marker 0x90 is
// followed by a count: 0 stands for the marker byte itself; any other count n
// means the last byte written (not counting a marker byte) n times in all, so
// n - 1 more times.
class Unrle {
 public:
  explicit Unrle(MemberOutput& out) : out_(out) {}

  bool put(std::uint8_t byte) {
    if (!counting_) {
      if (byte == kMarker) {
        counting_ = true;
        return true;
      }
      last_ = byte;
      return out_.put(byte);
    }
    counting_ = false;
    if (byte == 0) return out_.put(kMarker);
    for (unsigned i = 1; i < byte; ++i) {
      if (!out_.put(last_)) return false;
    }
    return true;
  }

 private:
  static constexpr std::uint8_t kMarker = 0x90;
  MemberOutput& out_;
  bool counting_ = false;
  std::uint8_t last_ = 0;
};

template <typename Stage>
Ended copy_all(ByteInput& in, Stage& stage) {
  for (int c = in.get(); c >= 0; c = in.get()) {
    if (!stage.put(static_cast<std::uint8_t>(c))) return Ended::OUTPUT_FAILED;
  }
  return Ended::CLEANLY;
}

// Squeezed data: the node count (16 bits, low byte first, at most 256), the
// nodes as pairs of 16-bit children (a child >= 0 is a node index, a child < 0
// the leaf of value -(child + 1); the value 256 ends the data), then the codes
// with the first bit in the lowest bit of each byte.  No nodes at all means
// the tree is the end code alone.
template <typename Stage>
Ended unsqueeze(ByteInput& in, Stage& stage, std::pmr::memory_resource& memory) {
  constexpr int kEndValue = 256;
  auto get16 = [&in]() -> int {
    int lo = in.get();
    int hi = in.get();
    if (lo < 0 || hi < 0) return -1;
    return lo | (hi << 8);
  };
  int nodes = get16();
  if (nodes < 0 || nodes > kEndValue) return Ended::BROKEN;
  std::pmr::vector<int> child(2 * static_cast<std::size_t>(nodes == 0 ? 1 : nodes),
                              -(kEndValue + 1), &memory);
  for (int i = 0; i < 2 * nodes; ++i) {
    int v = get16();
    if (v < 0) return Ended::BROKEN;
    int value = v >= 0x8000 ? v - 0x10000 : v;
    if (value >= nodes || value < -(kEndValue + 1)) return Ended::BROKEN;
    child[static_cast<std::size_t>(i)] = value;
  }
  int byte = 0;
  int bits_left = 0;
  for (;;) {
    int node = 0;
    do {
      if (bits_left == 0) {
        byte = in.get();
        if (byte < 0) return Ended::CLEANLY;
        bits_left = 8;
      }
      node = child[2 * static_cast<std::size_t>(node) + (byte & 1)];
      byte >>= 1;
      --bits_left;
    } while (node >= 0);
    int value = -(node + 1);
    if (value == kEndValue) return Ended::CLEANLY;
    if (!stage.put(static_cast<std::uint8_t>(value))) return Ended::OUTPUT_FAILED;
  }
}

// --- 12-bit LZW with hashed code placement (methods 5, 6, 7) ---------------

constexpr unsigned kHashTableSize = 4096;
constexpr std::uint16_t kNoPredecessor = 0xFFFF;

// The hash of the first crunching: the middle bits of the square.
unsigned old_hash(unsigned pred, unsigned follower) {
  std::uint32_t local = ((pred + follower) & 0xFFFF) | 0x0800;
  local *= local;
  return (local >> 6) & 0x0FFF;
}

// The hash of method 7: one multiplication.
unsigned new_hash(unsigned pred, unsigned follower) {
  return (((pred + follower) & 0xFFFF) * 15073u) & 0x0FFF;
}

// The string table: entry i is the string of entry predecessor[i] followed by
// follower[i]; a root (a single byte) has no predecessor.  A new string goes
// to the slot its hash names, or, when that is taken, to the first free slot
// from 101 past the end of the collision list there, which is linked in.
class HashedTable {
 public:
  HashedTable(unsigned (*hash)(unsigned, unsigned), std::pmr::memory_resource& memory)
      : hash_(hash),
        used_(kHashTableSize, &memory),
        next_(kHashTableSize, &memory),
        pred_(kHashTableSize, &memory),
        follower_(kHashTableSize, &memory) {
    for (unsigned c = 0; c < 256; ++c) add(kNoPredecessor, static_cast<std::uint8_t>(c));
  }

  // Adds a string.  At least one slot must be free.
  void add(unsigned pred, std::uint8_t follower) {
    unsigned slot = hash_(pred, follower);
    if (used_[slot]) {
      // Walk to the end of the collision list; the links only point to slots
      // that were free when linked, so the walk ends, but it is bounded anyway.
      for (unsigned steps = 0; next_[slot] != 0 && steps < kHashTableSize; ++steps) {
        slot = next_[slot];
      }
      unsigned free = (slot + 101) & 0x0FFF;
      while (used_[free]) free = (free + 1) & 0x0FFF;
      next_[slot] = static_cast<std::uint16_t>(free);
      slot = free;
    }
    used_[slot] = 1;
    next_[slot] = 0;
    pred_[slot] = static_cast<std::uint16_t>(pred);
    follower_[slot] = follower;
  }

  bool used(unsigned code) const { return used_[code] != 0; }
  unsigned pred(unsigned code) const { return pred_[code]; }
  std::uint8_t follower(unsigned code) const { return follower_[code]; }

 private:
  unsigned (*hash_)(unsigned, unsigned);
  std::pmr::vector<std::uint8_t> used_;
  std::pmr::vector<std::uint16_t> next_;
  std::pmr::vector<std::uint16_t> pred_;
  std::pmr::vector<std::uint8_t> follower_;
};

// Fixed 12-bit codes, high bits first: two codes in three bytes.  -1 at the
// end of the input (a half byte left over is padding).
class TwelveBitCodes {
 public:
  explicit TwelveBitCodes(ByteInput& in) : in_(in) {}

  int next() {
    if (half_) {
      half_ = false;
      int low = in_.get();
      if (low < 0) return -1;
      return ((saved_ & 0x0F) << 8) | low;
    }
    int high = in_.get();
    if (high < 0) return -1;
    int mid = in_.get();
    if (mid < 0) return -1;
    saved_ = mid;
    half_ = true;
    return (high << 4) | (mid >> 4);
  }

 private:
  ByteInput& in_;
  bool half_ = false;
  int saved_ = 0;
};

template <typename Stage>
Ended uncrunch_hashed(ByteInput& in, Stage& stage, unsigned (*hash)(unsigned, unsigned),
                      std::pmr::memory_resource& memory) {
  HashedTable table(hash, memory);
  TwelveBitCodes codes(in);
  // Strings added after the 256 roots; the table is never filled beyond.
  unsigned room = kHashTableSize - 256;
  int first = codes.next();
  if (first < 0) return Ended::CLEANLY;
  unsigned old_code = static_cast<unsigned>(first);
  std::uint8_t first_byte = table.follower(old_code);
  if (!stage.put(first_byte)) return Ended::OUTPUT_FAILED;
  // The bytes of one string, last first.  No string of a sound table is
  // longer than the table; a longer walk means the codes are broken.
  std::pmr::vector<std::uint8_t> stack(&memory);
  stack.reserve(kHashTableSize + 1);
  for (int read = codes.next(); read >= 0; read = codes.next()) {
    unsigned code = static_cast<unsigned>(read);
    stack.clear();
    if (!table.used(code)) {
      // The string being defined by this very step: the previous string
      // followed by its own first byte.
      stack.push_back(first_byte);
      code = old_code;
    }
    while (table.pred(code) != kNoPredecessor) {
      if (stack.size() > kHashTableSize) return Ended::BROKEN;
      stack.push_back(table.follower(code));
      code = table.pred(code);
    }
    first_byte = table.follower(code);
    stack.push_back(first_byte);
    if (room > 0) {
      table.add(old_code, first_byte);
      --room;
    }
    old_code = static_cast<unsigned>(read);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      if (!stage.put(*it)) return Ended::OUTPUT_FAILED;
    }
  }
  return Ended::CLEANLY;
}

// --- LZW from 9 bits up (methods 8 and 9) --------------------------------

constexpr int kClearCode = 256;
constexpr int kFirstFree = 257;
constexpr int kStartBits = 9;

// Codes of a growing width, lowest bit first, read as the Unix compress
// program reads them: in groups of as many bytes as a code has bits (eight
// codes), and the rest of a group is skipped whenever the width changes or
// the table is cleared.
class GrowingCodes {
 public:
  GrowingCodes(ByteInput& in, int max_bits)
      : in_(in), max_bits_(max_bits), top_code_(1 << max_bits) {}

  // The next code, or -1 at the end of the input.  `free_entry` is the next
  // table entry to be filled: once it passes the widest code of the current
  // width, the width grows by one bit.
  int next(int free_entry) {
    if (clear_ || offset_ >= size_ || free_entry > max_code_) {
      if (free_entry > max_code_ && bits_ < max_bits_) {
        ++bits_;
        // At the widest width the limit is the table size itself, so that the
        // width never grows past it.
        max_code_ = bits_ == max_bits_ ? top_code_ : (1 << bits_) - 1;
      }
      if (clear_) {
        bits_ = kStartBits;
        max_code_ = (1 << bits_) - 1;
        clear_ = false;
      }
      int got = 0;
      for (; got < bits_; ++got) {
        int c = in_.get();
        if (c < 0) break;
        group_[static_cast<std::size_t>(got)] = static_cast<std::uint8_t>(c);
      }
      for (int i = got; i < kGroupBytes; ++i) group_[static_cast<std::size_t>(i)] = 0;
      if (got == 0) return -1;
      offset_ = 0;
      // Only whole codes count: a group cut short holds fewer.
      size_ = got * 8 - (bits_ - 1);
    }
    std::size_t at = static_cast<std::size_t>(offset_ >> 3);
    std::uint32_t window = group_[at] | (static_cast<std::uint32_t>(group_[at + 1]) << 8) |
                           (static_cast<std::uint32_t>(group_[at + 2]) << 16);
    int code = static_cast<int>((window >> (offset_ & 7)) & ((1u << bits_) - 1));
    offset_ += bits_;
    return code;
  }

  // The table was cleared: the next code starts a new group at 9 bits.
  void clear() { clear_ = true; }

 private:
  // The largest group plus the two bytes that reading a code past its start
  // may touch.
  static constexpr int kGroupBytes = 16;
  ByteInput& in_;
  int max_bits_;
  int top_code_;
  int bits_ = kStartBits;
  int max_code_ = (1 << kStartBits) - 1;
  bool clear_ = false;
  int offset_ = 0;
  int size_ = 0;
  std::uint8_t group_[kGroupBytes] = {};
};

template <typename Stage>
Ended uncrunch_growing(ByteInput& in, Stage& stage, int max_bits,
                       std::pmr::memory_resource& memory) {
  const int table_size = 1 << max_bits;
  std::pmr::vector<std::uint16_t> prefix(static_cast<std::size_t>(table_size), 0, &memory);
  std::pmr::vector<std::uint8_t> suffix(static_cast<std::size_t>(table_size), 0, &memory);
  for (int c = 0; c < 256; ++c) suffix[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
  GrowingCodes codes(in, max_bits);
  int free_entry = kFirstFree;
  int old_code = codes.next(free_entry);
  if (old_code < 0) return Ended::CLEANLY;
  // The first code is a byte.
  std::uint8_t first_byte = static_cast<std::uint8_t>(old_code);
  if (!stage.put(first_byte)) return Ended::OUTPUT_FAILED;
  std::pmr::vector<std::uint8_t> stack(&memory);
  stack.reserve(static_cast<std::size_t>(table_size) + 1);
  for (int code = codes.next(free_entry); code >= 0; code = codes.next(free_entry)) {
    if (code == kClearCode) {
      for (int c = 0; c < 256; ++c) prefix[static_cast<std::size_t>(c)] = 0;
      codes.clear();
      // The entry made by the next step lands on the clear code's own slot
      // and is never used: the first code after a clear is a byte.
      free_entry = kFirstFree - 1;
      code = codes.next(free_entry);
      if (code < 0) break;
    }
    const int in_code = code;
    stack.clear();
    if (code >= free_entry) {
      // Only the entry this step defines may be used before it exists.
      if (code > free_entry) return Ended::BROKEN;
      stack.push_back(first_byte);
      code = old_code;
    }
    while (code >= 256) {
      if (stack.size() > static_cast<std::size_t>(table_size)) return Ended::BROKEN;
      stack.push_back(suffix[static_cast<std::size_t>(code)]);
      code = prefix[static_cast<std::size_t>(code)];
    }
    first_byte = suffix[static_cast<std::size_t>(code)];
    stack.push_back(first_byte);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
      if (!stage.put(*it)) return Ended::OUTPUT_FAILED;
    }
    if (free_entry < table_size) {
      prefix[static_cast<std::size_t>(free_entry)] = static_cast<std::uint16_t>(old_code);
      suffix[static_cast<std::size_t>(free_entry)] = first_byte;
      ++free_entry;
    }
    old_code = in_code;
  }
  return Ended::CLEANLY;
}

// Method 8 begins with the widest code width, which ARC always sets to 12.
template <typename Stage>
Ended uncrunch_dynamic(ByteInput& in, Stage& stage, std::pmr::memory_resource& memory) {
  constexpr int kCrunchBits = 12;
  if (in.get() != kCrunchBits) return Ended::BROKEN;
  return uncrunch_growing(in, stage, kCrunchBits, memory);
}

Ended run_method(int method, ByteInput& in, MemberOutput& out, std::pmr::memory_resource& memory) {
  Direct direct(out);
  Unrle unrle(out);
  switch (method) {
    case 1:
    case 2:
      return copy_all(in, direct);
    case 3:
      return copy_all(in, unrle);
    case 4:
      return unsqueeze(in, unrle, memory);
    case 5:
      return uncrunch_hashed(in, direct, old_hash, memory);
    case 6:
      return uncrunch_hashed(in, unrle, old_hash, memory);
    case 7:
      return uncrunch_hashed(in, unrle, new_hash, memory);
    case 8:
      return uncrunch_dynamic(in, unrle, memory);
    default:  // 9
      return uncrunch_growing(in, direct, 13, memory);
  }
}

}  // namespace

ArchiveErrorCode arc_unpack(int method, const std::uint8_t* packed, std::size_t n,
                            MemberOutput& out, std::pmr::memory_resource& memory) {
  if (method < 1 || method > 9) return ArchiveErrorCode::UNSUPPORTED;
  ByteInput in(packed, n);
  switch (run_method(method, in, out, memory)) {
    case Ended::CLEANLY:
      if (!out.finish()) return out.failure();
      return ArchiveErrorCode::NONE;
    case Ended::BROKEN:
      return ArchiveErrorCode::DAMAGED;
    case Ended::OUTPUT_FAILED:
      break;
  }
  return out.failure();
}

}  // namespace zelt

// One reading of each directory this process looks at, for the file services
// on POSIX: the listing, the search, the case-blind path lookup and the
// case-blind test at naming are all answered from it, so that a catch-up of
// many weeks beside thousands of other files reads their directory once.
//
// A reading stands for as long as the directory's identity (device and
// inode), modification time and change time are as they were when it was
// read; it is read again at the first look after any of them differs.  A
// change that this process makes itself is entered in the reading at once
// (before_change, then entered or erased), without reading again, provided
// the reading was current right before it; any other change of the directory
// makes it read again.
//
// What a stale reading can and cannot do: a change that another process makes
// in the instant of this process's own (between the look at the directory right
// before it and the one right after) can go unseen until the directory changes
// again; so can, on a kernel whose timestamps are as coarse as its clock tick,
// a change in the same tick as the one before it.  Then a name can be missing
// from the reading, or a name listed that is gone.  A listed name that is gone
// only makes an open or a deletion find nothing; a missing name can at worst
// let a new file be named beside a case variant made in that instant.  No file
// is ever replaced or erased through a stale reading: the naming refuses an
// existing exact name at the system call, and a deletion or an open goes to a
// name that is there at that moment.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelt {

class DirectoryCache {
 public:
  // One directory as read, with the changes this process entered since.
  class Reading {
   public:
    // The entries, in the order the directory listed them, an entry this
    // process made after them; an entry this process took out stays, marked
    // gone, so that positions hold (made again, it is back at its place).
    // "." and ".." are left out.
    std::size_t size() const { return entries_.size(); }
    std::string_view name(std::size_t i) const;
    bool gone(std::size_t i) const { return entries_[i].gone; }
    // The d_type the directory gave (DT_UNKNOWN when it gives none); DT_REG
    // for a file this process made.
    unsigned char type(std::size_t i) const { return entries_[i].type; }

    // The entries that are not gone whose names equal `name` case-blind
    // (a-z): the exact name first when there is one, then the others in
    // order.  Each name is hashed once, when it is entered.
    std::vector<std::size_t> matching(std::string_view name) const;
    // True when an entry that is not gone has that name case-blind.
    bool holds_case_blind(std::string_view name) const;

   private:
    friend class DirectoryCache;
    struct Entry {
      std::uint32_t at = 0;    // where the name starts in names_
      std::uint32_t size = 0;  // its length
      std::uint32_t hash = 0;  // of the name folded
      // The next entry of the same folded name, in order; kNone at the end.
      std::uint32_t next_same = 0;
      unsigned char type = 0;
      bool gone = false;
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Enters a name behind the others.
    void enter(std::string_view name, unsigned char type);
    // Appends a name of the directory as read; index() makes it found.
    void append(std::string_view name, unsigned char type);
    // Indexes every entry appended, the table sized once for all of them.
    void index();
    // Puts entry `i` in the index, behind the entries of its folded name.
    void place(std::uint32_t i);
    // The first entry of that folded name (gone or not), or kNone.
    std::uint32_t first_of(std::string_view name, std::uint32_t hash) const;
    void grow();

    std::string names_;  // every name, one after the other
    std::vector<Entry> entries_;
    // Open addressing over the folded names: for the first entry of each
    // folded name, its hash in the high half and its position plus one in
    // the low half (so that a probe passes other names without looking at
    // their entries); 0 is a free slot.  Its size is a power of two.
    std::vector<std::uint64_t> slots_;
    std::size_t folded_names_ = 0;  // slots in use
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    timespec mtime_{};
    timespec ctime_{};
  };

  // The current reading of `dir` (a POSIX path, "" the current directory),
  // read first when none is held or the held one is stale; nullptr when the
  // directory cannot be examined or read.  Valid until the next call of this
  // object.
  const Reading* read(const std::string& dir);

  // Called right before this process adds or takes out an entry of `dir`:
  // remembers whether the held reading (if any) is current, so that entered
  // or erased right after the change can keep it.
  void before_change(const std::string& dir);
  // This process made the entry `name` (of d_type `type`) in `dir`, or took
  // it out, since before_change: entered in the reading when the reading was
  // current then, and the directory's times taken anew; otherwise the
  // reading is dropped and read again at the next look.
  void entered(const std::string& dir, const std::string& name, unsigned char type);
  void erased(const std::string& dir, const std::string& name);
  // Drops the reading of `dir`, after a change this process does not enter:
  // the directory is read again at the next look.
  void forget(const std::string& dir) { held_.erase(key(dir)); }

  // How many times a directory was read from the system, over this object's
  // life: for the benchmark and the tests of how often that happens.
  int readings() const { return readings_; }

 private:
  // The directory as held: trailing '/' dropped ("/" kept), "." made "".
  static std::string key(const std::string& dir);

  struct Held {
    std::unique_ptr<Reading> reading;
    bool current_before_change = false;
  };
  // Appends every entry of the directory `dir` but "." and ".." to
  // `reading`, in the order the system gives them; false when the directory
  // cannot be read to its end (a part of it is never taken for the whole).
  static bool read_entries(const std::string& dir, Reading& reading);
  // The held reading of `dir` when it is still current, or nullptr (a stale
  // one dropped).  Reads nothing.
  Reading* current(const std::string& dir);
  // The held entry of `dir` for entering this process's change, when its
  // reading was found current just before the change; otherwise any reading
  // of `dir` is dropped and held_.end() returned.
  std::map<std::string, Held>::iterator checked_before_change(const std::string& dir);
  // Takes the directory's times anew after this process's change; drops the
  // reading when that fails.  The held entry of `dir` must exist.
  void after_change(std::map<std::string, Held>::iterator held);

  std::map<std::string, Held> held_;
  int readings_ = 0;
};

}  // namespace zelt

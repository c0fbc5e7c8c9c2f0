#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "testing/memory_disk.h"
#include "testing/posix_support.h"

namespace zelt {

namespace {

// Reads from the handle's current position in chunks of up to 256 bytes. Both 0 (end) and -1
// (failure) stop the loop, so a failed read shows up as text that is too short.
std::string read_handle(FileHandle& handle) {
  std::string text;
  char buffer[256];
  long got;
  while ((got = handle.read(buffer, sizeof buffer)) > 0) text.append(buffer, got);
  return text;
}

// Changes ASCII letters only, whatever the locale; digits, dots and slashes pass through.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Upper-cases the scratch directory's parents as well, so the result is found only if each
// component is looked up case-blind: "/tmp/a/x.1" becomes "C:\TMP\A\X.1".
std::string dos_form(const std::string& posix_path) {
  std::string dos = "C:" + upper(posix_path);
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

// The entry in the directory is made by bind and outlasts the close, so no listening process is
// needed. A failed ASSERT leaves only this helper; the calling test goes on.
void make_socket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, because copy writes no terminator: the zeroed `address` must keep at least one
  // zero byte after the path.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

class PosixFileSystemTest : public ::testing::Test {
 protected:
  // Declared before `files` and therefore destroyed after it, so the file system goes first and
  // its directory second.
  ScratchDir scratch;
  std::unique_ptr<FileSystem> files = make_posix_file_system();
};

TEST(ToPosixPath, DropsDriveAndTurnsBackslashes) {
  EXPECT_EQ(to_posix_path("C:\\NL\\NODELIST"), "/NL/NODELIST");
  // A drive without a backslash leaves a relative path. Only a single letter before the colon
  // counts as a drive: "1:" and "NL:" below stay part of the name.
  EXPECT_EQ(to_posix_path("c:NODELIST"), "NODELIST");
  EXPECT_EQ(to_posix_path("NL\\NODEDIFF.*"), "NL/NODEDIFF.*");
  EXPECT_EQ(to_posix_path("/var/fido/nodelist.130"), "/var/fido/nodelist.130");
  EXPECT_EQ(to_posix_path("1:NODELIST"), "1:NODELIST");
  EXPECT_EQ(to_posix_path("NL:X"), "NL:X");
}

TEST_F(PosixFileSystemTest, LooksUpEveryComponentCaseBlind) {
  ASSERT_EQ(mkdir((scratch / "NlDir").c_str(), 0777), 0);
  write_text(scratch / "NlDir/NodeList.123", "in dir");
  // The two names differ only in case, so this test needs a scratch directory on a case-sensitive
  // file system.
  write_text(scratch / "Data.txt", "upper");
  write_text(scratch / "data.txt", "lower");
  // The relative cases, such as "C:NLDIR\NODELIST.123", start from the current directory, which
  // must therefore be the scratch directory.
  CurrentDirGuard in_scratch(scratch.path());

  struct Case {
    std::string path;
    const char* contents;  // nullptr: the open fails
  };
  // The missing cases fail at different depths: NODELIST.124 in a directory that is found, NODIR
  // already at the first component.
  const std::vector<Case> cases = {
      {scratch / "NlDir/NodeList.123", "in dir"},
      {scratch / "nldir/nodelist.123", "in dir"},
      {dos_form(scratch / "NlDir/NodeList.123"), "in dir"},  // C:\TMP\..., /tmp found as TMP
      {"C:NLDIR\\NODELIST.123", "in dir"},
      {"nldir/./NODELIST.123", "in dir"},
      {"NLDIR\\..\\data.txt", "lower"},
      {"data.txt", "lower"},  // an exact name wins over a case variant
      {"Data.txt", "upper"},
      {"NLDIR\\NODELIST.124", nullptr},
      {"NODIR\\NODELIST.123", nullptr},
  };
  for (const Case& c : cases) {
    std::unique_ptr<FileHandle> handle = files->open_existing(c.path);
    if (c.contents == nullptr) {
      EXPECT_EQ(handle, nullptr) << c.path;
      EXPECT_FALSE(files->exists(c.path)) << c.path;
    } else {
      ASSERT_NE(handle, nullptr) << c.path;
      EXPECT_EQ(read_handle(*handle), c.contents) << c.path;
      EXPECT_TRUE(files->exists(c.path)) << c.path;
    }
  }
  // Neither exact name: one of the two, whichever the directory lists first.
  std::unique_ptr<FileHandle> either = files->open_existing("DATA.TXT");
  ASSERT_NE(either, nullptr);
  std::string first_listed;
  // The expected text depends on the order in which this listing yields the two names, so it must
  // not be sorted; the first hit ends the search.
  for (const std::string& name : list_directory(scratch.path())) {
    if (name == "Data.txt" || name == "data.txt") {
      first_listed = name;
      break;
    }
  }
  EXPECT_EQ(read_handle(*either), first_listed == "Data.txt" ? "upper" : "lower");
  // A directory counts as existing, although open_existing refuses to open one.
  EXPECT_TRUE(files->exists("C:NLDIR"));
}

// "Nl" matches both "nl" and "NL" but neither exactly. Choosing the plain file would make the next
// component unreachable, so a component that is not the last must settle on the directory.
TEST_F(PosixFileSystemTest, DirectoryComponentPrefersADirectoryOverAFile) {
  write_text(scratch / "nl", "a file");
  ASSERT_EQ(mkdir((scratch / "NL").c_str(), 0777), 0);
  write_text(scratch / "NL/NODELIST.123", "list");
  std::unique_ptr<FileHandle> handle = files->open_existing(scratch / "Nl/nodelist.123");
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(read_handle(*handle), "list");
}

// Each kind of entry is refused with its own reason, and links are judged by what they lead to:
// "link" opens like "plain", "device" is refused like a device, "dangling" counts as not found.
TEST_F(PosixFileSystemTest, OpenRefusesWhatIsNotAWritableRegularFile) {
  write_text(scratch / "plain", "text");
  write_text(scratch / "readonly", "text");
  ASSERT_EQ(chmod((scratch / "readonly").c_str(), 0444), 0);
  write_text(scratch / "writeonly", "text");
  ASSERT_EQ(chmod((scratch / "writeonly").c_str(), 0200), 0);
  ASSERT_EQ(mkdir((scratch / "dir").c_str(), 0777), 0);
  ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0666), 0);
  // A link to /dev/null supplies a device without mknod, which needs privileges.
  ASSERT_EQ(symlink("/dev/null", (scratch / "device").c_str()), 0);
  ASSERT_EQ(symlink("plain", (scratch / "link").c_str()), 0);
  ASSERT_EQ(symlink("missing", (scratch / "dangling").c_str()), 0);
  make_socket(scratch / "socket");

  // `why`: what last_open_failure then says (empty after a success).
  struct Case {
    const char* name;
    bool opens;
    const char* why;
  };
  // Only root may open a file for reading and writing that grants no read.
  const bool root = geteuid() == 0;
  const std::vector<Case> cases = {
      {"plain", true, ""},
      {"link", true, ""},
      {"writeonly", root, root ? "" : "permission denied"},
      // Refused also when the test runs as root, who could write it.
      {"readonly", false, "read-only"},
      {"dir", false, "a directory"},
      {"fifo", false, "not a regular file"},  // would block an open for reading without a writer
      {"device", false, "not a regular file"},
      {"dangling", false, "not found"},
      {"socket", false, "not a regular file"},
      {"missing", false, "not found"},
      {"missing/below", false, "not found"},
      {"plain/below", false, "not found"},
  };
  alarm(20);  // a hang on the FIFO ends the test binary instead of the CI job
  for (const Case& c : cases) {
    files->open_existing(scratch / "missing");  // a failure before must not linger
    // A handle that does open is a temporary and is closed at the end of this statement, so the
    // next line also checks that closing it leaves the reason empty.
    EXPECT_EQ(files->open_existing(scratch / c.name) != nullptr, c.opens) << c.name;
    EXPECT_EQ(files->last_open_failure(), c.why) << c.name;
  }
  // Cancels the pending alarm, which would otherwise kill the binary during a later test.
  alarm(0);
}

// The calls share one last_open_failure, so it is read right after each attempt, and the success
// at the end must clear it.
TEST_F(PosixFileSystemTest, CreateNewSaysWhyItCannot) {
  write_text(scratch / "plain", "text");
  // Mode 0555 lets the directory be searched and read but not written, so the lookup succeeds and
  // only the creation fails.
  ASSERT_EQ(mkdir((scratch / "locked").c_str(), 0555), 0);
  EXPECT_EQ(files->create_new(scratch / "nodir/NODELIST.352"), nullptr);
  EXPECT_EQ(files->last_open_failure(), "directory not found");
  // Here the parent exists but is a plain file; the reason is the same as for a missing directory.
  EXPECT_EQ(files->create_new(scratch / "plain/NODELIST.352"), nullptr);
  EXPECT_EQ(files->last_open_failure(), "directory not found");
  if (geteuid() != 0) {  // root may write any directory
    EXPECT_EQ(files->create_new(scratch / "locked/NODELIST.352"), nullptr);
    EXPECT_EQ(files->last_open_failure(), "directory not writable");
  }
  EXPECT_NE(files->create_new(scratch / "NODELIST.352"), nullptr);
  EXPECT_EQ(files->last_open_failure(), "");
}

// The steps depend on one another, as each starts from the position and contents left by the one
// before.
TEST_F(PosixFileSystemTest, HandleReadsWritesAndSeeks) {
  write_text(scratch / "file", "0123456789");
  std::unique_ptr<FileHandle> handle = files->open_existing(scratch / "file");
  ASSERT_NE(handle, nullptr);
  char buffer[4] = {};
  // Three before the end of ten bytes is offset 7, so the read that asks for 4 gets the 3 bytes
  // "789".
  ASSERT_TRUE(handle->seek_from_end(-3));
  EXPECT_FALSE(handle->at_eof());
  EXPECT_EQ(handle->read(buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "789");
  // The end is reported as soon as the position reaches it, before a read has returned 0.
  EXPECT_TRUE(handle->at_eof());
  EXPECT_EQ(handle->read(buffer, sizeof buffer), 0);
  // Positions beyond the end or before the start are refused rather than clamped or allowed to
  // leave a hole.
  EXPECT_FALSE(handle->seek_from_end(1));
  EXPECT_FALSE(handle->seek_from_start(-1));
  ASSERT_TRUE(handle->seek_from_start(2));
  // Overwrites in place without cutting the file: "0123456789" becomes "01ab456789". The write at
  // the end then makes it eleven bytes long.
  EXPECT_EQ(handle->write("ab", 2), 2);
  ASSERT_TRUE(handle->seek_from_end(0));
  EXPECT_EQ(handle->write("\x1a", 1), 1);
  handle->close();
  // The object stays usable after close: reads and writes answer -1 and seeks answer false.
  EXPECT_EQ(handle->read(buffer, 1), -1);
  EXPECT_EQ(handle->write("x", 1), -1);
  EXPECT_FALSE(handle->seek_from_start(0));
  EXPECT_EQ(read_text(scratch / "file"), "01ab456789\x1a");
}

// A file that stays says why; one removed, or not there at all, leaves no
// reason (nothing is left that should have gone).
TEST_F(PosixFileSystemTest, RemoveDeletesFilesOnlyAndSaysWhyOneStays) {
  write_text(scratch / "NODELIST.123", "old");
  write_text(scratch / "readonly", "keep");
  ASSERT_EQ(chmod((scratch / "readonly").c_str(), 0444), 0);
  ASSERT_EQ(mkdir((scratch / "dir").c_str(), 0777), 0);
  EXPECT_FALSE(files->remove(scratch / "readonly"));
  EXPECT_EQ(files->last_remove_failure(), "read-only");
  EXPECT_TRUE(files->remove(dos_form(scratch / "nodelist.123")));
  EXPECT_EQ(files->last_remove_failure(), "");
  EXPECT_FALSE(files->exists(scratch / "NODELIST.123"));
  EXPECT_FALSE(files->remove(scratch / "dir"));
  EXPECT_EQ(files->last_remove_failure(), "a directory");
  EXPECT_FALSE(files->remove(scratch / "NODELIST.123"));
  EXPECT_EQ(files->last_remove_failure(), "");
  EXPECT_EQ(list_directory(scratch.path()).size(), 2u);
}

// The entries of `dir` that are not hidden.
std::vector<std::string> visible(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : list_directory(dir)) {
    if (name[0] != '.') names.push_back(name);
  }
  return names;
}

// Counterpart of `visible`: unfinished files may show up here as names with a leading dot.
std::vector<std::string> hidden(const std::string& dir) {
  std::vector<std::string> names;
  for (const std::string& name : list_directory(dir)) {
    if (name[0] == '.') names.push_back(name);
  }
  return names;
}

// Follows one file through write, commit and destruction. Before the commit neither exists nor
// find_files may show it; afterwards it is the only entry.
TEST_F(PosixFileSystemTest, NewFileAppearsOnlyAtCommit) {
  // Fixes the umask so that the mode can be checked: 0666 without the bits of 022 is 0644. A
  // private temporary's mode, such as 0600, must not carry over to the finished file.
  UmaskGuard mask(022);
  std::unique_ptr<NewFile> file = files->create_new(scratch / "NODELIST.130");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->write("line\r\n", 6), 6);
  EXPECT_FALSE(files->exists(scratch / "NODELIST.130"));
  EXPECT_TRUE(files->find_files(scratch / "*.*").empty());
  // Where the file system has unnamed files the unfinished list has no name
  // at all; elsewhere it is one hidden temporary.
  EXPECT_LE(hidden(scratch.path()).size(), 1u);

  EXPECT_EQ(file->commit(), NewFile::Commit::DONE);
  EXPECT_EQ(list_directory(scratch.path()), std::vector<std::string>{"NODELIST.130"});
  struct stat st;
  ASSERT_EQ(stat((scratch / "NODELIST.130").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(read_text(scratch / "NODELIST.130"), "line\r\n");
  // The commit ends the object's use: later writes give -1 and a second commit fails without
  // harming the file.
  EXPECT_EQ(file->write("x", 1), -1);
  EXPECT_EQ(file->commit(), NewFile::Commit::FAILED);
  // Destruction discards uncommitted data only; the committed file must still be there.
  file.reset();
  EXPECT_EQ(read_text(scratch / "NODELIST.130"), "line\r\n");
}

// The rival is written after create_new has succeeded, so the clash can only be noticed at commit.
// An exact name and a case variant must both count as taken.
TEST_F(PosixFileSystemTest, CommitNeverReplacesAFileThatAppeared) {
  for (const char* rival : {"NODELIST.130", "nodelist.130"}) {
    ScratchDir dir;
    std::unique_ptr<NewFile> file = files->create_new(dir / "NODELIST.130");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->write("mine", 4), 4);
    write_text(dir / rival, "theirs");
    EXPECT_EQ(file->commit(), NewFile::Commit::NAME_TAKEN) << rival;
    // The rival is the only entry, hidden ones included, so the refused commit has also cleared
    // away its own temporary.
    EXPECT_EQ(list_directory(dir.path()), std::vector<std::string>{rival});
    EXPECT_EQ(read_text(dir / rival), "theirs");
  }
}

// Existing directories are matched case-blind, so "nl" leads to "NL", but the last component is a
// new name and keeps the case it was given.
TEST_F(PosixFileSystemTest, CreateNewResolvesTheDirectoryAndKeepsTheName) {
  ASSERT_EQ(mkdir((scratch / "NL").c_str(), 0777), 0);
  CurrentDirGuard in_scratch(scratch.path());
  std::unique_ptr<NewFile> file = files->create_new("C:nl\\NodeList.130");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->commit(), NewFile::Commit::DONE);
  EXPECT_EQ(visible(scratch / "NL"), std::vector<std::string>{"NodeList.130"});

  EXPECT_EQ(files->create_new("C:MISSING\\NODELIST.130"), nullptr);
  // Nothing follows the last backslash, so there is no file name to create.
  EXPECT_EQ(files->create_new("C:NL\\"), nullptr);
  write_text(scratch / "plain", "");
  EXPECT_EQ(files->create_new("plain/NODELIST.130"), nullptr);
}

// Goes through the ways a new file can end without a commit: destroyed, closed, dropped by
// close_all, and destroyed after its file system.
TEST_F(PosixFileSystemTest, UncommittedFilesLeaveNothingBehind) {
  std::unique_ptr<FileHandle> input;
  {
    std::unique_ptr<NewFile> destroyed = files->create_new(scratch / "A");
    ASSERT_NE(destroyed, nullptr);
    destroyed->write("a", 1);
  }
  std::unique_ptr<NewFile> closed = files->create_new(scratch / "B");
  ASSERT_NE(closed, nullptr);
  // Closing first gives up the contents, so the commit after it has nothing to name and must fail.
  closed->close();
  EXPECT_EQ(closed->commit(), NewFile::Commit::FAILED);

  write_text(scratch / "INPUT", "in");
  input = files->open_existing(scratch / "INPUT");
  std::unique_ptr<NewFile> open1 = files->create_new(scratch / "C");
  std::unique_ptr<NewFile> open2 = files->create_new(scratch / "D");
  ASSERT_NE(input, nullptr);
  ASSERT_NE(open1, nullptr);
  ASSERT_NE(open2, nullptr);
  // Uses `visible` because the two open files may each have a hidden temporary at this point.
  EXPECT_TRUE(visible(scratch.path()) == std::vector<std::string>{"INPUT"});
  // Closes handles the test still owns. The objects stay valid and answer with failure, while
  // INPUT, an existing file, stays on disk.
  files->close_all();
  char byte;
  EXPECT_EQ(input->read(&byte, 1), -1);
  EXPECT_EQ(open1->write("c", 1), -1);
  EXPECT_EQ(open2->commit(), NewFile::Commit::FAILED);
  EXPECT_EQ(list_directory(scratch.path()), std::vector<std::string>{"INPUT"});
  // A handle that outlives its file system still closes cleanly.
  std::unique_ptr<NewFile> orphan = files->create_new(scratch / "E");
  files.reset();
  orphan.reset();
  EXPECT_EQ(list_directory(scratch.path()), std::vector<std::string>{"INPUT"});
}

// Sets up four hidden files, lets a child process create and commit a list in the same directory,
// and checks which survive. Only the temporary that has a dead process id and no lock may go.
TEST_F(PosixFileSystemTest, ALaterRunRemovesOnlyTheTemporariesOfDeadRuns) {
  // A process that has ended: its id names a dead run.
  const pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) _exit(0);
  // The child must be reaped: until then it is a zombie and its id still counts as a living
  // process.
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string left = ".NODELIST.130.zelt-" + std::to_string(dead) + "-7-0";
  // The parent of the test process stands for another run that is still alive.
  const std::string alive = ".NODELIST.130.zelt-" + std::to_string(getppid()) + "-7-0";
  // Has the same dead id as `left`, so only the lock taken below can save it.
  const std::string locked = ".NODELIST.123.zelt-" + std::to_string(dead) + "-7-1";
  for (const std::string& name : {left, alive, locked, std::string(".profile")}) {
    write_text(scratch / name, "half a list");
  }
  // A run of another id space that still holds its temporary's lock.
  const int held = open((scratch / locked).c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    std::unique_ptr<FileSystem> other = make_posix_file_system();
    // The list has another name than the temporaries, .137 against .130 and .123, so the clean-up
    // must cover the directory and not just leftovers of the same list.
    std::unique_ptr<NewFile> file = other->create_new(scratch / "NODELIST.137");
    // _exit skips the destructors, so the child does not tear down its copy of the fixture, whose
    // scratch directory the parent still uses.
    _exit(file != nullptr && file->commit() == NewFile::Commit::DONE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  // A status of 0 means a normal exit with code 0, hence a created and committed file.
  EXPECT_EQ(status, 0);
  close(held);
  std::vector<std::string> names = list_directory(scratch.path());
  std::sort(names.begin(), names.end());
  // `left` is the one name absent. ".profile" is hidden too, but it is not named like a temporary
  // and must stay.
  std::vector<std::string> want = {alive, locked, ".profile", "NODELIST.137"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
}

// Sent through a pipe as raw bytes, so it may hold plain values only, no strings or pointers. The
// defaults are what arrives if create_new fails.
struct LimitedWrite {
  long first = 0;
  long second = 0;
  int commit = -1;
  int entries_left = -1;
};

TEST_F(PosixFileSystemTest, FileSizeLimitShortensWritesAndFailsCommit) {
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  std::string dir = scratch.path();
  // The size limit and the ignored signal apply to a whole process, so they are set in a child and
  // cannot disturb other tests.
  int status = run_in_child([&] {
    LimitedWrite outcome;
    // By default this signal ends a process that writes past the limit; when it is ignored, write
    // reports an error instead.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::unique_ptr<FileSystem> child_files = make_posix_file_system();
    std::unique_ptr<NewFile> file = child_files->create_new(dir + "/NODELIST.130");
    if (file != nullptr) {
      std::string block(10000, 'x');
      // Of 10000 bytes only 4096 fit, so the first write is short. The second starts at the limit,
      // can store nothing and returns -1.
      outcome.first = file->write(block.data(), block.size());
      outcome.second = file->write(block.data(), block.size());
      // Although 4096 bytes were stored, the commit must fail rather than give the name to a
      // truncated list.
      outcome.commit = static_cast<int>(file->commit());
    }
    // Counted while `file` is still alive, so the failed commit itself, not the destructor, must
    // have removed the temporary.
    outcome.entries_left = static_cast<int>(list_directory(dir).size());
    if (write(results[1], &outcome, sizeof outcome) != sizeof outcome) _exit(2);
  });
  // Checked before the read: this process still holds the write end, so reading an empty pipe
  // would block for good. A successful child has already left its few bytes in the pipe's buffer.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  LimitedWrite outcome;
  ASSERT_EQ(read(results[0], &outcome, sizeof outcome), static_cast<long>(sizeof outcome));
  close(results[0]);
  close(results[1]);
  EXPECT_EQ(outcome.first, 4096);
  EXPECT_EQ(outcome.second, -1);
  EXPECT_EQ(outcome.commit, static_cast<int>(NewFile::Commit::FAILED));
  EXPECT_EQ(outcome.entries_left, 0);
}

// The listing leaves no entry out and marks which are ordinary. A link to a regular file is
// ordinary; a directory, a FIFO and a dot file are not.
TEST_F(PosixFileSystemTest, ListDirectoryGivesEveryEntryAndWhichAreOrdinaryFiles) {
  ASSERT_EQ(mkdir((scratch / "In").c_str(), 0777), 0);
  write_text(scratch / "In/NODEDIFF.352", "");
  write_text(scratch / "In/.NODELIST.352.zelt-1-2-3", "");
  ASSERT_EQ(mkdir((scratch / "In/NODELIST.345").c_str(), 0777), 0);
  ASSERT_EQ(mkfifo((scratch / "In/NODEDIFF.FIF").c_str(), 0666), 0);
  ASSERT_EQ(symlink("NODEDIFF.352", (scratch / "In/NODEDIFF.LNK").c_str()), 0);
  // The directory named case-blind and DOS-style, as any path.
  std::vector<DirectoryEntry> entries = files->list_directory(dos_form(scratch / "in"));
  std::vector<std::string> got;
  for (const DirectoryEntry& e : entries) got.push_back(e.name + (e.ordinary ? " file" : " other"));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{".NODELIST.352.zelt-1-2-3 other", "NODEDIFF.352 file",
                                           "NODEDIFF.FIF other", "NODEDIFF.LNK file",
                                           "NODELIST.345 other"}));
  EXPECT_TRUE(files->list_directory(scratch / "Missing").empty());
  CurrentDirGuard in_scratch(scratch.path() + "/In");
  // "C:" without a path and the empty string both mean the current directory, here "In" with its
  // five entries.
  EXPECT_EQ(files->list_directory("C:").size(), 5u);
  EXPECT_EQ(files->list_directory("").size(), 5u);
}

TEST_F(PosixFileSystemTest, FindFilesKeepsDirectoryOrderAndOrdinaryFiles) {
  std::vector<std::string> names;
  for (int day = 100; day < 140; ++day) names.push_back("NODEDIFF." + std::to_string(day));
  names.push_back("nodediff.txt");
  names.push_back("NODEDIFF");
  // The fixed seed keeps runs repeatable, and shuffling keeps the order of creation from matching
  // the sorted order.
  std::shuffle(names.begin(), names.end(), std::mt19937(7));
  for (const std::string& name : names) write_text(scratch / name, "");
  ASSERT_EQ(symlink("NODEDIFF.100", (scratch / "NODEDIFF.LNK").c_str()), 0);
  // Never returned although their names match.
  ASSERT_EQ(mkdir((scratch / "NODEDIFF.DIR").c_str(), 0777), 0);
  ASSERT_EQ(mkfifo((scratch / "NODEDIFF.FIF").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/null", (scratch / "NODEDIFF.DEV").c_str()), 0);
  ASSERT_EQ(symlink("NODEDIFF.DIR", (scratch / "NODEDIFF.LDR").c_str()), 0);
  ASSERT_EQ(symlink("missing", (scratch / "NODEDIFF.DNG").c_str()), 0);
  make_socket(scratch / "NODEDIFF.SOC");
  write_text(scratch / ".NODEDIFF.131", "");
  write_text(scratch / "NODELIST.123", "");

  const std::vector<std::string> excluded = {"NODEDIFF.DIR",  "NODEDIFF.FIF", "NODEDIFF.DEV",
                                             "NODEDIFF.LDR",  "NODEDIFF.DNG", "NODEDIFF.SOC",
                                             ".NODEDIFF.131", "NODELIST.123"};
  // Built from the raw listing so that it keeps directory order: a search that sorted its results
  // would be noticed.
  std::vector<std::string> expected;
  for (const std::string& name : list_directory(scratch.path())) {
    if (std::find(excluded.begin(), excluded.end(), name) == excluded.end()) {
      expected.push_back(name);
    }
  }
  // 42 written names and the link NODEDIFF.LNK make 43. The pattern is thus expected to match
  // "nodediff.txt" and also "NODEDIFF", which has no extension.
  ASSERT_EQ(expected.size(), names.size() + 1);
  EXPECT_EQ(files->find_files(scratch / "NODEDIFF.*"), expected);
  EXPECT_EQ(files->find_files(dos_form(scratch.path()) + "\\nodediff.*"), expected);
  CurrentDirGuard in_scratch(scratch.path());
  EXPECT_EQ(files->find_files("C:nodediff.*"), expected);
  EXPECT_EQ(files->find_files("NODEDIFF"), std::vector<std::string>{"NODEDIFF"});
  // Matches the days 130 to 139.
  EXPECT_EQ(files->find_files("NODEDIFF.13?").size(), 10u);
  EXPECT_TRUE(files->find_files("MISSING\\*.*").empty());
}

// What another process does to a directory, behind the file system's back.
struct Outsider {
  // Both versions below fill a plain file with "theirs", which shows later that the file was left
  // alone.
  std::function<void(const std::string& name, bool directory)> make;
  std::function<void(const std::string& name)> take;
};

// A run of two passes and what comes between them, through `files`, whose
// directory `base` ("C:\DIR\") `outsider` changes too; each answer as a
// line.  Listings are sorted: their order is the file system's own.
std::vector<std::string> two_passes(FileSystem& files, const std::string& base,
                                    const Outsider& outsider) {
  std::vector<std::string> said;
  // Turns entries into one comparable line and marks those that are not ordinary. Unsorted, it
  // keeps the order of the answer, for steps where that order is being tested.
  auto entries = [](const std::vector<DirectoryEntry>& found, bool sorted) {
    std::vector<std::string> names;
    for (const DirectoryEntry& e : found) names.push_back(e.name + (e.ordinary ? "" : " (other)"));
    if (sorted) std::sort(names.begin(), names.end());
    std::string line;
    for (const std::string& name : names) line += (line.empty() ? "" : ", ") + name;
    return line;
  };
  // Runs a whole create, write and commit, and tells a refusal by create_new from one at commit.
  auto name_new = [&](const std::string& name) {
    std::unique_ptr<NewFile> file = files.create_new(base + name);
    if (!file) return std::string("cannot create");
    file->write("new", 3);
    switch (file->commit()) {
      case NewFile::Commit::DONE:
        return std::string("made");
      case NewFile::Commit::NAME_TAKEN:
        return std::string("name taken");
      default:
        return std::string("failed");
    }
  };
  outsider.make("nodelist.345", false);
  outsider.make("NODELIST.345", false);
  outsider.make(".hidden", false);
  outsider.make("NODELIST.352", true);
  said.push_back("listing: " + entries(files.list_directory(base), true));
  // Not sorted, because the exact name must come before its variant. "Nelist" spellings aside, the
  // next line matches neither name exactly and has no fixed order.
  said.push_back("exact first: " + entries(files.matching_entries(base + "NODELIST.345"), false));
  said.push_back("variants: " + entries(files.matching_entries(base + "Nodelist.345"), true));
  said.push_back("a directory: " + entries(files.matching_entries(base + "nodelist.352"), false) +
                 (files.exists(base + "nodelist.352") ? ", exists" : ", missing"));
  // The first pass makes its list and finds it at its next step.
  said.push_back("first pass: " + name_new("NODELIST.359"));
  said.push_back("found: " + entries(files.matching_entries(base + "nodelist.359"), false));
  std::vector<DirectoryEntry> searched;
  // find_files returns bare names, so they are wrapped as ordinary entries for the shared
  // formatter.
  for (const std::string& name : files.find_files(base + "NODELIST.*"))
    searched.push_back({name, true});
  said.push_back("searched: " + entries(searched, true));
  // Between the passes another process makes a case variant of the second
  // pass's list: the second pass may not name its list beside it.
  outsider.make("nodelist.366", false);
  said.push_back("second pass: " + name_new("NODELIST.366"));
  said.push_back("there: " + entries(files.matching_entries(base + "NODELIST.366"), false));
  // The pass erases the exact name of two variants, never the other one.
  said.push_back(std::string("erase: ") +
                 (files.remove(base + "NODELIST.345") ? "done" : "refused"));
  said.push_back("left: " + entries(files.matching_entries(base + "nodelist.345"), false));
  said.push_back(std::string("erase a directory: ") +
                 (files.remove(base + "NODELIST.352") ? "done" : "refused"));
  // Once the other process took its file away, the name is free.
  outsider.take("nodelist.366");
  said.push_back("gone: " + entries(files.matching_entries(base + "NODELIST.366"), false));
  said.push_back("third pass: " + name_new("NODELIST.366"));
  // The list from the first pass still exists, so a second one of that name must be refused.
  said.push_back("again: " + name_new("NODELIST.359"));
  said.push_back("listing: " + entries(files.list_directory(base), true));
  return said;
}

TEST_F(PosixFileSystemTest, TheMemoryDiskOfTheTestsAnswersAsTheRealFileSystem) {
  const std::vector<std::string> expected = {
      "listing: .hidden (other), NODELIST.345, NODELIST.352 (other), nodelist.345",
      "exact first: NODELIST.345, nodelist.345",
      "variants: NODELIST.345, nodelist.345",
      "a directory: NODELIST.352 (other), exists",
      "first pass: made",
      "found: NODELIST.359",
      "searched: NODELIST.345, NODELIST.359, nodelist.345",
      "second pass: name taken",
      "there: nodelist.366",
      "erase: done",
      "left: nodelist.345",
      "erase a directory: refused",
      "gone: ",
      "third pass: made",
      "again: name taken",
      "listing: .hidden (other), NODELIST.352 (other), NODELIST.359, NODELIST.366, nodelist.345",
  };
  const std::string dir = scratch.path();
  Outsider real{[&](const std::string& name, bool directory) {
                  // A change of its own time, as a change between two passes has.
                  wait_past_last_change(dir);
                  if (directory) {
                    ASSERT_EQ(mkdir((dir + "/" + name).c_str(), 0777), 0);
                  } else {
                    write_text(dir + "/" + name, "theirs");
                  }
                },
                [&](const std::string& name) {
                  wait_past_last_change(dir);
                  ASSERT_EQ(unlink((dir + "/" + name).c_str()), 0);
                }};
  // two_passes appends names directly to the base, hence the trailing backslash.
  EXPECT_EQ(two_passes(*files, dos_form(dir) + "\\", real), expected);
  EXPECT_EQ(read_text(scratch / "nodelist.345"), "theirs");
  EXPECT_EQ(read_text(scratch / "NODELIST.366"), "new");

  // The same script and the same expected lines serve both file systems, so a difference in either
  // one fails the test.
  MemoryDisk disk;
  disk.add("\\DIR", "").directory = true;
  Outsider memory{[&](const std::string& name, bool directory) {
                    disk.add("\\DIR\\" + name, "theirs").directory = directory;
                  },
                  [&](const std::string& name) {
                    // Compares the stored path exactly, so taking "nodelist.366" would leave a
                    // case variant alone, as unlink does.
                    disk.entries.remove_if(
                        [&](const MemoryDisk::Entry& e) { return e.path == "\\DIR\\" + name; });
                  }};
  EXPECT_EQ(two_passes(disk, "C:\\DIR\\", memory), expected);
  EXPECT_EQ(disk.bytes("\\DIR\\nodelist.345"), "theirs");
}

TEST_F(PosixFileSystemTest, FreeBytesIsWhatAnOrdinaryUserMayUse) {
  CurrentDirGuard in_scratch(scratch.path());
  auto available = [] {
    struct statvfs info;
    EXPECT_EQ(statvfs(".", &info), 0);
    // f_bavail leaves out blocks reserved for root and is counted in units of f_frsize. Widening
    // it first keeps the product from overflowing where these types have 32 bits.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  };
  // Measured before and after the call, so that the reported figure can be held between the two.
  std::uint64_t before = available();
  std::uint64_t reported = files->free_bytes();
  std::uint64_t after = available();
  // Other programs may write meanwhile; allow them 64 MiB either way.
  const std::uint64_t slack = 64ull << 20;
  // The slack is added on this side, not subtracted from the minimum, which would wrap around as
  // unsigned with less than 64 MiB free.
  EXPECT_GE(reported + slack, std::min(before, after));
  EXPECT_LE(reported, std::max(before, after) + slack);
}

}  // namespace

}  // namespace zelt

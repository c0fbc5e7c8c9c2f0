#include "platform/interrupt.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "platform/file_system.h"
#include "testing/posix_support.h"

namespace zelt {

namespace {

// Where the child's terminal-restore function reports that it ran.
int restore_report_fd = -1;
void report_restore() {
  char mark = 'R';
  ssize_t ignored = write(restore_report_fd, &mark, 1);
  (void)ignored;
}

TEST(Interrupt, RemovesTemporariesRestoresTerminalAndEndsWithTheSignal) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    ScratchDir scratch;
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    std::string dir = scratch.path();
    int status = run_in_child([&] {
      default_interrupt_signals();
      close(report[0]);
      restore_report_fd = report[1];
      install_interrupt_handlers();
      set_terminal_restore(report_restore);
      std::unique_ptr<FileSystem> files = make_posix_file_system();
      std::unique_ptr<NewFile> file = files->create_new(dir + "/NODELIST.130");
      if (file == nullptr || file->write("half a list", 11) != 11) _exit(2);
      write_text(dir + "/registered", "");
      if (register_temp_file((dir + "/registered").c_str()) < 0) _exit(3);
      if (list_directory(dir).empty()) _exit(4);
      raise(signal_number);
      _exit(5);
    });
    close(report[1]);
    char mark = 0;
    EXPECT_EQ(read(report[0], &mark, 1), 1) << signal_number;
    close(report[0]);
    EXPECT_EQ(mark, 'R');
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal_number << " status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_EQ(list_directory(dir), std::vector<std::string>{}) << signal_number;
  }
}

TEST(Interrupt, SignalIgnoredAtStartStaysIgnoredAndWriteSignalsAreIgnored) {
  ScratchDir scratch;
  std::string kept = scratch / "kept";
  write_text(kept, "");
  int status = run_in_child([&] {
    signal(SIGHUP, SIG_IGN);  // as nohup leaves it
    install_interrupt_handlers();
    register_temp_file(kept.c_str());
    raise(SIGHUP);
    int broken[2];
    if (pipe(broken) != 0) _exit(2);
    close(broken[0]);
    if (write(broken[1], "x", 1) != -1 || errno != EPIPE) _exit(3);
    // A file-size limit makes writes come short instead of ending the process.
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &limit);
    int big = open(kept.c_str(), O_WRONLY);
    if (big < 0 || write(big, "0123456789ABCDEF", 16) != 10) _exit(4);
    if (write(big, "x", 1) != -1 || errno != EFBIG) _exit(5);
    _exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(access(kept.c_str(), F_OK), 0);
}

TEST(Interrupt, TempTableRefusesWhenFullOrTooLong) {
  int status = run_in_child([] {
    std::string too_long(PATH_MAX, 'x');
    if (register_temp_file(too_long.c_str()) != -1) _exit(2);
    int last = -1;
    int count = 0;
    for (int slot; (slot = register_temp_file("/tmp/zelt-never-there")) >= 0; last = slot) {
      if (++count > 100000) _exit(3);
    }
    if (count == 0) _exit(4);
    unregister_temp_file(last);
    if (register_temp_file("/tmp/zelt-never-there") != last) _exit(5);
    if (register_temp_file("/tmp/zelt-never-there") != -1) _exit(6);
    _exit(0);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

}  // namespace zelt

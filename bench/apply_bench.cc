// Applying a nodediff to large generated nodelists, against the floor of a
// minimal copy that only reads the lines and makes one write per line.
//
//   apply_bench [benchmark flags]       the timings (Google Benchmark)
//   apply_bench --baseline IN OUT       one baseline copy, for peak-memory runs
//                                       (see apply_memory.sh)
//
// Apply runs the program's own apply_nodediff over the real file system,
// the new list's commit (fsync and naming) included.  Baseline reads IN
// through a 32767-byte buffer and writes each line with CR LF in one write;
// BaselineSync adds the one fsync that makes the copy durable, which the
// nodelist update does too.  CommandLoop is the update without its commit, CommandLoopReport the
// same with the /R recorder listening.  heap_peak_kb is the
// most heap the step held at once.  ReadLines is the line reader alone over the old list, beside
// ReadFloor, the least that splitting the same bytes into lines takes (one memchr per line and a
// copy into a string, no CR or Ctrl-Z handling).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "counted_heap.h"
#include "platform/file_system.h"
#include "platform/text_reader.h"
#include "testing/test_run.h"
#include "update/apply.h"
#include "update/change_report.h"
#include "update/command_loop.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

// A nodelist of `lines` lines and a nodediff that changes about one line in
// a hundred, in a scratch directory.
struct Inputs {
  std::string dir;
  std::string previous, nodediff, output;
  long new_lines = 0;
};

std::string node_line(long i, const char* flags) {
  char text[160];
  std::snprintf(text, sizeof text,
                ",%ld,Generated_BBS_%ld,Testville_XX,Sysop_%ld,-Unpublished-,300,%s", i, i, i % 977,
                flags);
  return text;
}

void write_all(const std::string& path, const std::string& data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
    std::perror(path.c_str());
    std::exit(1);
  }
  close(fd);
}

std::map<long, Inputs>& all_inputs() {
  static std::map<long, Inputs> made;
  return made;
}

const Inputs& inputs_for(long lines) {
  std::map<long, Inputs>& made = all_inputs();
  auto it = made.find(lines);
  if (it != made.end()) return it->second;
  Inputs in;
  char name[] = "/tmp/zelt-bench-XXXXXX";
  in.dir = mkdtemp(name);
  in.previous = in.dir + "/NODELIST.123";
  in.nodediff = in.dir + "/NODEDIFF.130";
  in.output = in.dir + "/NODELIST.130";
  const std::string old_header = ";A Generated Nodelist -- Day number 123 : 00000";
  std::string previous = old_header + "\r\n";
  std::string diff =
      old_header + "\r\nD1\r\nA1\r\n;A Generated Nodelist -- Day number 130 : 00000\r\n";
  in.new_lines = 1;
  long run = 0;
  for (long i = 1; i < lines; ++i) {
    previous += node_line(i, "CM,IBN") + "\r\n";
    if (i % 100 == 0) {  // this node changes its flags
      if (run > 0) diff += "C" + std::to_string(run) + "\r\n";
      run = 0;
      diff += "D1\r\nA1\r\n" + node_line(i, "CM,IBN,ITN") + "\r\n";
    } else {
      ++run;
    }
    ++in.new_lines;
  }
  if (run > 0) diff += "C" + std::to_string(run) + "\r\n";
  previous += "\x1a";
  diff += "\x1a";
  write_all(in.previous, previous);
  write_all(in.nodediff, diff);
  return made.emplace(lines, in).first->second;
}

void BM_Apply(benchmark::State& state) {
  const Inputs& in = inputs_for(state.range(0));
  std::unique_ptr<FileSystem> files = make_posix_file_system();
  TestRun t({.files = files.get(), .stream_buffers = true});
  PassFiles pass;
  pass.previous_nodelist_path = in.previous;
  pass.input_path = in.nodediff;
  pass.new_nodelist_path = in.output;
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    unlink(in.output.c_str());
    t.screens.calls.clear();
    long before = heap_live.load();
    heap_peak = before;
    state.ResumeTiming();
    if (!apply_nodediff(t.run, pass)) state.SkipWithError("apply_nodediff failed");
    state.PauseTiming();
    peak = std::max(peak, heap_peak.load() - before);
    state.ResumeTiming();
  }
  struct stat st;
  stat(in.output.c_str(), &st);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * st.st_size);
  state.counters["heap_peak_kb"] = static_cast<double>(peak) / 1024.0;
  state.counters["lines"] = static_cast<double>(in.new_lines);
}

// The command loop alone over the same files, the new file discarded instead
// of committed: what the update costs before it makes the list durable.
// report: with a /R recorder listening, its section made after each loop.
void command_loop(benchmark::State& state, bool report) {
  const Inputs& in = inputs_for(state.range(0));
  std::unique_ptr<FileSystem> files = make_posix_file_system();
  std::unique_ptr<char[]> diff_buffer(new char[kStreamBufferSize]);
  std::unique_ptr<char[]> prev_buffer(new char[kStreamBufferSize]);
  std::unique_ptr<char[]> out_buffer(new char[kOutputBufferSize]);
  std::string line;
  line.reserve(512);
  long peak = 0;
  for (auto _ : state) {
    std::unique_ptr<FileHandle> diff_file = files->open_existing(in.nodediff);
    std::unique_ptr<FileHandle> prev_file = files->open_existing(in.previous);
    std::unique_ptr<NewFile> out = files->create_new(in.output);
    if (!diff_file || !prev_file || !out) {
      state.SkipWithError("open failed");
      break;
    }
    TextReader diff(*diff_file);
    TextReader prev(*prev_file);
    diff.set_buffer(diff_buffer.get(), kStreamBufferSize);
    prev.set_buffer(prev_buffer.get(), kStreamBufferSize);
    state.PauseTiming();
    long before = heap_live.load();
    heap_peak = before;
    state.ResumeTiming();
    LineWriter writer(*out, out_buffer.get(), kOutputBufferSize);
    WeekRecorder recorder;
    if (run_command_loop(diff, prev, writer, line, nullptr, report ? &recorder : nullptr) !=
        LoopEnd::DONE) {
      state.SkipWithError("command loop failed");
    }
    if (report && recorder.finish("NODELIST.130", 130).changed != (in.new_lines - 1) / 100) {
      state.SkipWithError("wrong report");
    }
    state.PauseTiming();
    peak = std::max(peak, heap_peak.load() - before);
    files->close_all();  // discarding the unfinished file is not the loop's cost
    state.ResumeTiming();
  }
  state.counters["heap_peak_kb"] = static_cast<double>(peak) / 1024.0;
}

void BM_CommandLoop(benchmark::State& state) { command_loop(state, false); }
// The same with /R: every line told to the recorder, the section made.
void BM_CommandLoopReport(benchmark::State& state) { command_loop(state, true); }

// Reads `in` and writes each line with CR LF in one write to `out`.
bool baseline_copy(const std::string& in, const std::string& out, bool sync) {
  int ifd = open(in.c_str(), O_RDONLY);
  int ofd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (ifd < 0 || ofd < 0) return false;
  static char buffer[kStreamBufferSize];
  std::string line;
  line.reserve(512);
  bool ok = true;
  auto put = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line += "\r\n";
    ok = ok && write(ofd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    line.clear();
  };
  ssize_t got;
  while ((got = read(ifd, buffer, sizeof buffer)) > 0) {
    const char* p = buffer;
    const char* end = buffer + got;
    while (p < end) {
      const char* nl =
          static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (nl == nullptr) {
        line.append(p, static_cast<std::size_t>(end - p));
        break;
      }
      line.append(p, static_cast<std::size_t>(nl - p));
      put();
      p = nl + 1;
    }
  }
  if (!line.empty()) put();
  if (sync) ok = ok && fsync(ofd) == 0;
  close(ifd);
  close(ofd);
  return ok && got == 0;
}

void baseline(benchmark::State& state, bool sync) {
  const Inputs& in = inputs_for(state.range(0));
  const std::string out = in.dir + "/baseline.out";
  long peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    unlink(out.c_str());
    long before = heap_live.load();
    heap_peak = before;
    state.ResumeTiming();
    if (!baseline_copy(in.previous, out, sync)) state.SkipWithError("baseline copy failed");
    state.PauseTiming();
    peak = std::max(peak, heap_peak.load() - before);
    state.ResumeTiming();
  }
  struct stat st;
  stat(out.c_str(), &st);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * st.st_size);
  state.counters["heap_peak_kb"] = static_cast<double>(peak) / 1024.0;
}

void BM_Baseline(benchmark::State& state) { baseline(state, false); }
void BM_BaselineSync(benchmark::State& state) { baseline(state, true); }

// The program's line reader over the old list, every line taken and dropped.
void BM_ReadLines(benchmark::State& state) {
  const Inputs& in = inputs_for(state.range(0));
  std::unique_ptr<FileSystem> files = make_posix_file_system();
  std::unique_ptr<char[]> buffer(new char[kStreamBufferSize]);
  std::string line;
  line.reserve(512);
  struct stat st;
  stat(in.previous.c_str(), &st);
  for (auto _ : state) {
    std::unique_ptr<FileHandle> file = files->open_existing(in.previous);
    if (!file) {
      state.SkipWithError("open failed");
      break;
    }
    TextReader reader(*file);
    reader.set_buffer(buffer.get(), kStreamBufferSize);
    long lines = 0;
    while (reader.read_line(line)) ++lines;
    if (lines != in.new_lines || reader.failed()) state.SkipWithError("wrong line count");
    file->close();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * st.st_size);
}

// The floor of line reading: the same file through the same buffer size, each line found with
// one memchr and copied into a string; the final Ctrl-Z is no line.
void BM_ReadFloor(benchmark::State& state) {
  const Inputs& in = inputs_for(state.range(0));
  static char buffer[kStreamBufferSize];
  std::string line;
  line.reserve(512);
  std::size_t bytes = 0;
  for (auto _ : state) {
    int fd = open(in.previous.c_str(), O_RDONLY);
    if (fd < 0) {
      state.SkipWithError("open failed");
      break;
    }
    long lines = 0;
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
      bytes += static_cast<std::size_t>(got);
      const char* p = buffer;
      const char* end = buffer + got;
      while (p < end) {
        const char* nl =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (nl == nullptr) {
          line.append(p, static_cast<std::size_t>(end - p));
          break;
        }
        line.append(p, static_cast<std::size_t>(nl - p));
        benchmark::DoNotOptimize(line.data());
        line.clear();
        ++lines;
        p = nl + 1;
      }
    }
    close(fd);
    line.clear();  // the final Ctrl-Z
    if (lines != in.new_lines) state.SkipWithError("wrong line count");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

BENCHMARK(BM_Baseline)->Arg(40000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaselineSync)->Arg(40000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CommandLoop)->Arg(40000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CommandLoopReport)
    ->Arg(40000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Apply)->Arg(40000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFloor)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadLines)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scratch files go when the run ends.
void remove_inputs() {
  for (const auto& [lines, in] : all_inputs()) {
    for (const std::string& f : {in.previous, in.nodediff, in.output, in.dir + "/baseline.out"}) {
      unlink(f.c_str());
    }
    rmdir(in.dir.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--baseline") == 0) {
    return baseline_copy(argv[2], argv[3], true) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  remove_inputs();
  return 0;
}

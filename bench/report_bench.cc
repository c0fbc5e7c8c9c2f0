// What /R costs and where, on the weeks of bench/report_compare.py made in
// memory: a list of 1 000 000 lines, one node line in ten edited
// ("hosts:0"), and besides one net in 25 losing its Host line and one in 25
// getting a new one ("hosts:1").  The steps run over an in-memory disk and
// reuse the heap of the rounds before, so they show what each step costs
// beside the others, not what a run costs: bench/report_compare.py times the
// real zelt, at 10 000 000 lines too.
//
//   report_bench [benchmark flags]
//
// Loop is the command loop alone, its new list written to memory; Record the
// same with the /R recorder listening; Finish adds the making of the
// section; Text and Json add the report written as the run writes it (to
// /dev/null).  Each row
// beside the one before it gives the cost of one step; lines_kept is the
// lines the recorder held, entries the section's, heap_peak_mb the most heap
// the step held at once.  Nothing here is a test.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "counted_heap.h"
#include "testing/memory_disk.h"
#include "update/change_report.h"
#include "update/command_loop.h"
#include "update/report_output.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

constexpr int kNetsPerRegion = 40;
constexpr int kRegionsPerZone = 50;
constexpr int kNodesPerNet = 39;
const char* const kFlags[] = {"CM,IBN", "CM,IBN,ITN", "XA,IBN:binkp.example.net", "MO",
                              "CM,XX,IBN,INA:bbs.example.org"};

std::string node(long number, long serial, const std::string& flags, const char* status = "",
                 const std::string& name = "", const std::string& phone = "-Unpublished-") {
  char text[256];
  std::snprintf(text, sizeof text, "%s,%ld,%s,Testville_%ld,Sysop_%ld,%s,300,%s", status, number,
                name.empty() ? ("Generated_BBS_" + std::to_string(serial)).c_str() : name.c_str(),
                serial % 503, serial % 977, phone.c_str(), flags.c_str());
  return text;
}

// A nodediff's commands, runs of one command joined.
struct Diff {
  std::string out;
  char command = 0;
  long count = 0;
  std::string added;
  void put(char c, const std::string& line = {}) {
    if (c != command) close_run();
    command = c;
    ++count;
    if (c == 'A') added += line + "\r\n";
  }
  void close_run() {
    if (count > 0) out += command + std::to_string(count) + "\r\n" + added;
    count = 0;
    added.clear();
  }
};

struct Week {
  std::string previous;
  std::string nodediff;
};

// The week of report_compare.py: last week's list of about `lines` lines
// and the nodediff to this week's.
Week make_week(long lines, bool hosts) {
  Week w;
  const std::string old_header =
      ";A Generated Nodelist for Friday, May 3, 2024 -- Day number 123 : 00000";
  w.previous = old_header + "\r\n";
  Diff diff;
  diff.out = old_header + "\r\nD1\r\nA1\r\n" +
             ";A Generated Nodelist for Friday, May 3, 2024 -- Day number 130 : 00000\r\n";
  long serial = 0, nets = 0, zone = 0, new_net = 20000, written = 1;
  auto old_line = [&](const std::string& line) {
    w.previous += line + "\r\n";
    ++written;
  };
  while (written < lines) {
    if (nets % (kNetsPerRegion * kRegionsPerZone) == 0) {
      ++zone;
      old_line("Zone," + std::to_string(zone) + ",Zone_" + std::to_string(zone) +
               ",Somewhere,Coordinator_" + std::to_string(zone) + ",-Unpublished-,300,CM");
      diff.put('C');
    }
    if (nets % kNetsPerRegion == 0) {
      const long region = 10 + nets / kNetsPerRegion % kRegionsPerZone;
      old_line("Region," + std::to_string(region) + ",Region_" + std::to_string(region) +
               ",Somewhere,Coordinator,-Unpublished-,300,CM");
      diff.put('C');
    }
    const long net = 100 + nets % (kNetsPerRegion * kRegionsPerZone);
    old_line("Host," + std::to_string(net) + ",Net_" + std::to_string(net) + ",Somewhere,Host_" +
             std::to_string(net) + ",-Unpublished-,300,CM");
    diff.put(hosts && nets % 25 == 3 ? 'D' : 'C');
    for (long number = 1; number <= kNodesPerNet; ++number) {
      ++serial;
      if (hosts && nets % 25 == 15 && number == kNodesPerNet / 2) {
        ++new_net;
        diff.put('A', "Host," + std::to_string(new_net) + ",Net_" + std::to_string(new_net) +
                          ",Elsewhere,Host_" + std::to_string(new_net) + ",-Unpublished-,300,CM");
      }
      const std::string flags = kFlags[serial % 5];
      old_line(node(number, serial, flags));
      if (serial % 10 != 5) {
        diff.put('C');
        continue;
      }
      const long edit = serial / 10 % 10;
      if (edit == 8) {
        diff.put('D');
      } else if (edit == 9) {
        diff.put('C');
        diff.put('A', node(100 + number, serial + 1000000000, "CM"));
      } else if (edit == 7) {
        char phone[16];
        std::snprintf(phone, sizeof phone, "1-555-%04ld", serial % 10000);
        diff.put('D');
        diff.put('A',
                 node(number, serial, flags, "", "Renamed_BBS_" + std::to_string(serial), phone));
      } else if (edit == 6) {
        diff.put('D');
        diff.put('A', node(number, serial, flags, "Down"));
      } else {
        diff.put('D');
        diff.put('A', node(number, serial, flags + ",ITN"));
      }
    }
    ++nets;
  }
  diff.close_run();
  w.previous += "\x1a";
  w.nodediff = diff.out + "\x1a";
  return w;
}

const Week& week_for(long lines, bool hosts) {
  static std::map<std::pair<long, bool>, Week> made;
  auto it = made.find({lines, hosts});
  if (it == made.end())
    it = made.emplace(std::make_pair(lines, hosts), make_week(lines, hosts)).first;
  return it->second;
}

enum Step { LOOP, RECORD, FINISH, TEXT, JSON };

void report_step(benchmark::State& state, Step step) {
  const Week& week = week_for(state.range(0), state.range(1) != 0);
  MemoryDisk disk;
  disk.add("NODEDIFF", week.nodediff);
  disk.add("PREVIOUS", week.previous);
  MemoryDisk::Entry& out_entry = disk.add("OUT", "");
  out_entry.data.reserve(week.previous.size() * 11 / 10);
  std::unique_ptr<char[]> diff_buffer(new char[kStreamBufferSize]);
  std::unique_ptr<char[]> prev_buffer(new char[kStreamBufferSize]);
  std::unique_ptr<char[]> out_buffer(new char[kOutputBufferSize]);
  std::string scratch;
  scratch.reserve(512);
  long peak = 0;
  std::size_t kept = 0, entries = 0;
  const int null_fd = open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    state.PauseTiming();
    out_entry.data.clear();
    std::unique_ptr<FileHandle> diff_file = disk.open_existing("NODEDIFF");
    std::unique_ptr<FileHandle> prev_file = disk.open_existing("PREVIOUS");
    std::unique_ptr<FileHandle> out = disk.open_existing("OUT");
    TextReader diff(*diff_file);
    TextReader prev(*prev_file);
    diff.set_buffer(diff_buffer.get(), kStreamBufferSize);
    prev.set_buffer(prev_buffer.get(), kStreamBufferSize);
    const long before = heap_live.load();
    heap_peak = before;
    state.ResumeTiming();
    {
      LineWriter writer(*out, out_buffer.get(), kOutputBufferSize);
      WeekRecorder recorder;
      if (run_command_loop(diff, prev, writer, scratch, nullptr,
                           step == LOOP ? nullptr : &recorder) != LoopEnd::DONE) {
        state.SkipWithError("command loop failed");
        break;
      }
      kept = recorder.lines_held();
      if (step >= FINISH) {
        std::vector<WeekSection> sections;
        sections.push_back(recorder.finish("NODELIST.130", 130));
        entries = sections.back().entries.size();
        if (step >= TEXT) {
          // As the run writes it, in 64 KiB writes, here to /dev/null.
          const int saved = dup(1);
          dup2(null_fd, 1);
          const ExitCode code = write_report(sections, step == JSON, EXIT_OK);
          dup2(saved, 1);
          close(saved);
          if (code != EXIT_OK) state.SkipWithError("report not written");
        }
      }
    }
    state.PauseTiming();
    peak = std::max(peak, heap_peak.load() - before);
    state.ResumeTiming();
  }
  state.counters["lines_kept"] = static_cast<double>(kept);
  state.counters["entries"] = static_cast<double>(entries);
  close(null_fd);
  state.counters["heap_peak_mb"] = static_cast<double>(peak) / 1e6;
}

void BM_Loop(benchmark::State& state) { report_step(state, LOOP); }
void BM_Record(benchmark::State& state) { report_step(state, RECORD); }
void BM_Finish(benchmark::State& state) { report_step(state, FINISH); }
void BM_Text(benchmark::State& state) { report_step(state, TEXT); }
void BM_Json(benchmark::State& state) { report_step(state, JSON); }

// (lines, hosts moving)
void weeks(benchmark::internal::Benchmark* b) {
  for (const int hosts : {0, 1}) b->Args({1000000, hosts});
  b->ArgNames({"lines", "hosts"})->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_Loop)->Apply(weeks);
BENCHMARK(BM_Record)->Apply(weeks);
BENCHMARK(BM_Finish)->Apply(weeks);
BENCHMARK(BM_Text)->Apply(weeks);
BENCHMARK(BM_Json)->Apply(weeks);

}  // namespace

BENCHMARK_MAIN();

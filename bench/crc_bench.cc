// Speed of the nodelist CRC: the byte routine, each block engine this
// processor runs (crc16_engine.h), and the whole verification of a generated
// 80 MB nodelist on disk with each engine.
//
//   crc_bench [benchmark flags]      the benchmarks (MB/s as bytes_per_second)
//   crc_bench --verify FILE [ENGINE] verifies FILE once (with the named engine,
//                                    else the program's own choice) and says
//                                    how it ended
//   crc_bench --engines              names the engines this processor runs,
//                                    the program's choice last
//
// Set ZELT_CRC_BENCH_FILE to benchmark the verification of that file in place
// of a generated one (bench/crc_compare.sh does).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "crc/crc16.h"
#include "crc/crc16_engine.h"
#include "crc/verify.h"
#include "testing/reference_crc.h"
#include "testing/test_run.h"

using namespace zelt;  // a program of its own, driving the code of zelt

namespace {

constexpr std::size_t kListBytes = 80u << 20;

std::vector<std::uint8_t> random_bytes(std::size_t n) {
  std::mt19937_64 random(1);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

void BM_ByteCrc(benchmark::State& state) {
  std::vector<std::uint8_t> data = random_bytes(kCrcBlockSize);
  for (auto _ : state) {
    std::uint16_t reg = 0;
    for (std::uint8_t b : data) reg = crc16_update(reg, b);
    benchmark::DoNotOptimize(reg);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_ByteCrc);

// One block of the verification's size, in the cache, and 80 MB, streamed
// from memory, with one engine.
void BM_BlockCrc(benchmark::State& state, CrcEngine engine) {
  const CrcBlockTable& blocks = kCrcBlockTable;
  std::vector<std::uint8_t> data = random_bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::uint16_t reg = crc16_update_with(engine, blocks, 0, data.data(), data.size());
    benchmark::DoNotOptimize(reg);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// A nodelist of about `size` bytes with the right CRC in its header line and
// a final Ctrl-Z.
std::string generate_nodelist(std::size_t size) {
  std::string body;
  body.reserve(size + 200);
  std::mt19937 random(2);
  char line[200];
  for (int net = 1; body.size() < size; ++net) {
    int n = std::snprintf(line, sizeof line,
                          "Host,%d,Net_%d_Host,Some_City,Jo_Sysop,1-555-%04d,"
                          "33600,CM,XA,V34,IBN,ITN\r\n",
                          net, net, net % 10000);
    body.append(line, static_cast<std::size_t>(n));
    for (int node = 1; node <= 200 && body.size() < size; ++node) {
      n = std::snprintf(
          line, sizeof line,
          ",%d,The_%u_BBS,Town_%u,Sysop_%u,-Unpublished-,%s,XA,IBN:%u,INA:bbs%u.example\r\n", node,
          static_cast<unsigned>(random() % 100000), static_cast<unsigned>(random() % 1000),
          static_cast<unsigned>(random() % 5000), node % 3 ? "33600" : "300", 24554 + node % 7,
          static_cast<unsigned>(random() % 9999));
      body.append(line, static_cast<std::size_t>(n));
    }
  }
  const CrcBlockTable& blocks = kCrcBlockTable;
  std::uint16_t crc = crc16_finish(crc16_update_block(
      blocks, 0, reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
  std::snprintf(line, sizeof line,
                ";A Generated Nodelist for Friday, January 2, 2026 -- Day number "
                "002 : %05u\r\n",
                crc);
  return line + body + "\x1a";
}

// Verifies `path` once over the real file system; nothing when it matched,
// else the exit code it ended with.
std::optional<int> verify_once(const std::string& path) {
  std::unique_ptr<FileSystem> files = make_posix_file_system();
  TestRun t({.files = files.get()});
  return exit_code_of([&] { verify_new_nodelist(t.run, path); });
}

void BM_VerifyFile(benchmark::State& state, CrcEngine engine) {
  crc16_use_engine(engine);
  std::string path;
  std::string made;
  if (const char* given = std::getenv("ZELT_CRC_BENCH_FILE")) {
    path = given;
  } else {
    char pattern[] = "/tmp/zelt-crc-bench-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) {
      state.SkipWithError("no temporary file");
      return;
    }
    std::string bytes = generate_nodelist(kListBytes);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      state.SkipWithError("temporary file not written");
    }
    close(fd);
    path = made = pattern;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  std::fclose(f);
  for (auto _ : state) {
    if (verify_once(path).has_value()) {
      state.SkipWithError("the file did not verify");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
  if (!made.empty()) unlink(made.c_str());
  crc16_use_engine(crc16_best_engine());
}

// The engine of `name`, nothing when there is none of that name.
std::optional<CrcEngine> engine_named(const std::string& name) {
  for (CrcEngine e : kCrcEngines) {
    if (name == crc16_engine_name(e)) return e;
  }
  return std::nullopt;
}

// BM_BlockCrc/ENGINE/SIZE and BM_VerifyFile/ENGINE for every engine this
// processor runs.
void register_engine_benchmarks() {
  for (CrcEngine e : kCrcEngines) {
    if (!crc16_engine_available(e)) continue;
    const std::string name = crc16_engine_name(e);
    benchmark::RegisterBenchmark(("BM_BlockCrc/" + name).c_str(), BM_BlockCrc, e)
        ->Arg(kCrcBlockSize)
        ->Arg(kListBytes);
    benchmark::RegisterBenchmark(("BM_VerifyFile/" + name).c_str(), BM_VerifyFile, e)
        ->Unit(benchmark::kMillisecond);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--engines") {
    for (CrcEngine e : kCrcEngines) {
      if (crc16_engine_available(e) && e != crc16_best_engine()) {
        std::printf("%s\n", crc16_engine_name(e));
      }
    }
    std::printf("%s\n", crc16_engine_name(crc16_best_engine()));
    return 0;
  }
  if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--verify") {
    if (argc == 4) {
      std::optional<CrcEngine> engine = engine_named(argv[3]);
      if (!engine || !crc16_use_engine(*engine)) {
        std::fprintf(stderr, "no engine %s on this processor\n", argv[3]);
        return 2;
      }
    }
    std::optional<int> ended = verify_once(argv[2]);
    if (!ended) {
      std::printf("match\n");
      return 0;
    }
    std::printf("ended with exit code %d\n", *ended);
    return *ended;
  }
  if (argc == 3 && std::string(argv[1]) == "--generate") {
    std::string bytes = generate_nodelist(kListBytes);
    FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) return 1;
    return std::fclose(out) == 0 ? 0 : 1;
  }
  register_engine_benchmarks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

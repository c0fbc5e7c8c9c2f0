// A plain buffered-stdio nodediff apply, the yardstick for zelt's own in the
// side-by-side benchmark (bench/speed_compare.py): the same commands (A, C,
// D with a count), the inputs through stdio with 32767-byte buffers, CRs
// dropped at line ends, each line written with CR LF through a 65536-byte
// stdio buffer, a final Ctrl-Z ending an input, then fflush and fsync.  No
// quick check, no atomic naming, no checks beyond what stdio reports.
//
//   stdio_apply PREVIOUS NODEDIFF OUT
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

char previous_buffer[32767];
char nodediff_buffer[32767];
char out_buffer[65536];

// The next line of `in` without its line end into *line; false at the end
// (or at a Ctrl-Z that begins a line).
bool next_line(FILE* in, char** line, size_t* capacity, size_t* length) {
  ssize_t got = getline(line, capacity, in);
  if (got <= 0 || (*line)[0] == '\x1a') return false;
  size_t n = static_cast<size_t>(got);
  if (n > 0 && (*line)[n - 1] == '\n') --n;
  if (n > 0 && (*line)[n - 1] == '\r') --n;
  *length = n;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: stdio_apply PREVIOUS NODEDIFF OUT\n");
    return 2;
  }
  FILE* previous = fopen(argv[1], "rb");
  FILE* nodediff = fopen(argv[2], "rb");
  FILE* out = fopen(argv[3], "wb");
  if (!previous || !nodediff || !out) {
    perror("stdio_apply");
    return 1;
  }
  setvbuf(previous, previous_buffer, _IOFBF, sizeof previous_buffer);
  setvbuf(nodediff, nodediff_buffer, _IOFBF, sizeof nodediff_buffer);
  setvbuf(out, out_buffer, _IOFBF, sizeof out_buffer);
  char* line = nullptr;
  size_t capacity = 0, length = 0;
  while (next_line(nodediff, &line, &capacity, &length)) {
    const char command = line[0];
    if (command != 'A' && command != 'C' && command != 'D') continue;
    const long count = strtol(line + 1, nullptr, 10);
    FILE* source = command == 'A' ? nodediff : previous;
    for (long i = 0; i < count; ++i) {
      if (!next_line(source, &line, &capacity, &length)) break;
      if (command == 'D') continue;
      fwrite(line, 1, length, out);
      fwrite("\r\n", 1, 2, out);
    }
  }
  free(line);
  const bool ok = fflush(out) == 0 && fsync(fileno(out)) == 0 && !ferror(out);
  fclose(out);
  fclose(previous);
  fclose(nodediff);
  return ok ? 0 : 1;
}

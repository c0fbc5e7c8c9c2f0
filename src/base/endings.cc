#include "base/endings.h"

#include <string>

#include "base/messages.h"

void release_stream_buffers(Run& run) {
  run.platform.memory.release(run.buffers.nodediff_buffer);
  run.platform.memory.release(run.buffers.prev_nodelist_buffer);
  run.platform.memory.release(run.buffers.new_nodelist_buffer);
  run.buffers.nodediff_buffer = nullptr;
  run.buffers.prev_nodelist_buffer = nullptr;
  run.buffers.new_nodelist_buffer = nullptr;
}

void fatal_exit(Run& run, ExitCode code) {
  run.platform.files.close_all();
  release_stream_buffers(run);
  run.screens.close_top_window();
  run.screens.screen_shutdown();
  end_process(code);
}

void end_on_write_error(Run& run, const std::string& detail) {
  run.screens.disk_write_error(detail);
  run.screens.close_top_window();  // the disk-error box
  run.screens.close_top_window();  // the status window beneath it
  run.screens.close_status();
  run.platform.files.close_all();
  release_stream_buffers(run);
  run.screens.screen_shutdown();
  end_process(EXIT_WRITE_ERROR);
}

char* alloc_or_exit(Run& run, std::size_t size) {
  char* block = run.platform.memory.allocate(size, false);
  if (block != nullptr) return block;
  run.screens.error_box(kMemoryAllocationError, no_stream_buffer(size));
  run.screens.screen_shutdown();
  end_process(EXIT_NO_MEMORY);
}

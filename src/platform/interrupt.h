// What happens when the run is interrupted (SIGINT, SIGTERM, SIGHUP): the
// temporary files of unfinished nodelists are removed, the terminal is
// restored, and the process then ends with the signal's usual status.
#pragma once

namespace zelt {

// Installs the handlers.  Called once at start-up.  A signal that is ignored
// when the program starts (nohup, a background job) stays ignored.  SIGPIPE
// and SIGXFSZ are ignored from here on: a terminal or pipe that goes away, or
// a file-size limit (ulimit -f) that is reached, then makes the write fail
// instead of killing the run in the middle of a nodelist, so the run ends
// through its write-error path and removes its temporary files.
void install_interrupt_handlers();

// Registers a function that puts the terminal back; it must be
// async-signal-safe (write(2) and tcsetattr only).  nullptr removes it.
void set_terminal_restore(void (*restore)());

// Registers a temporary file to remove on interruption; returns a slot for
// unregister_temp_file, or -1 when the table is full or the path too long.
int register_temp_file(const char* path);
void unregister_temp_file(int slot);

// For a child process between fork and exec: gives SIGINT, SIGTERM, SIGHUP,
// SIGPIPE and SIGXFSZ back the dispositions the program started with, so the
// child neither inherits the ignored ones nor runs this program's handlers.
// Async-signal-safe.
void prepare_child_signals();

}  // namespace zelt

// Minimal stand-in until the pass file resolution is built: every pass is
// skipped.
#include "update/resolve.h"

bool resolve_pass_files(Run& run, int slot, PassFiles& files) {
  (void)run;
  (void)slot;
  (void)files;
  return false;
}

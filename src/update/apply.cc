// Minimal stand-in until the nodediff application is built.
#include "update/apply.h"

bool apply_nodediff(Run& run, const PassFiles& files) {
  (void)run;
  (void)files;
  return false;
}

void erase_used_files(Run& run, const PassFiles& files) {
  (void)run;
  (void)files;
}

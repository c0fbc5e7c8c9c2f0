// The four steps of one pass, behind an interface so that the pass loop can
// be tested with fakes.  RealPassSteps calls the nodelist update and the CRC
// verification.
#pragma once

#include "base/pass_files.h"
#include "base/run.h"

class PassSteps {
 public:
  virtual ~PassSteps() = default;
  // Names the pass's files; false when the pass is skipped.  May end the run.
  virtual bool resolve_pass_files(Run& run, int slot, PassFiles& files) = 0;
  // Writes the new nodelist; false when the pass ended early.  May end the run.
  virtual bool apply_nodediff(Run& run, const PassFiles& files) = 0;
  // Verifies the new nodelist's CRC; returns on a match.  May end the run.
  virtual void verify_new_nodelist(Run& run, const PassFiles& files) = 0;
  // Deletes the previous nodelist and the nodediff.
  virtual void erase_used_files(Run& run, const PassFiles& files) = 0;
  // Moves `files` on to the following week when the step's new list is in
  // place and that week's nodediff is there; false otherwise.
  virtual bool following_week(Run& run, PassFiles& files) = 0;
  // Begins such a later step: false when it is skipped (after its box).
  virtual bool begin_step(Run& run, const PassFiles& files) = 0;
};

class RealPassSteps : public PassSteps {
 public:
  bool resolve_pass_files(Run& run, int slot, PassFiles& files) override;
  bool apply_nodediff(Run& run, const PassFiles& files) override;
  void verify_new_nodelist(Run& run, const PassFiles& files) override;
  void erase_used_files(Run& run, const PassFiles& files) override;
  bool following_week(Run& run, PassFiles& files) override;
  bool begin_step(Run& run, const PassFiles& files) override;
};

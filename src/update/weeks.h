// Missed weeks: a pass is a chain of weekly steps, decided once by its plan
// (update/pass_plan.h).  When last week's list is missing, the pass starts
// from the newest earlier list, or full list, from which every week up to
// the newest has its nodediff; each step is then one pass of its own week.
#pragma once

#include "base/pass_files.h"
#include "base/run.h"

// How far back a pass looks for a list to start from, in weeks.
constexpr int kMaxMissedWeeks = 52;

// When the step's new list is in place (or its nodediff was passed over as
// not belonging), moves `files` on to the pass's next step.  Returns false,
// `files` unchanged, when there is none.
bool following_week(Run& run, PassFiles& files);

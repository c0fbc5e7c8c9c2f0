#include "update/weeks.h"

#include "update/pass_plan.h"

bool following_week(Run&, PassFiles& files) { return next_step(files); }

// The runner's old place, for tests that include it from here: tests/support/Process.h.
#pragma once

#include "tests/support/Process.h"

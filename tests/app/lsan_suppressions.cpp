// The window tests' leak suppressions.
#include "tests/support/Lsansuppressions.h"

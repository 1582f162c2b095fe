#include "support/WaitFor.h"  // IWYU pragma: export

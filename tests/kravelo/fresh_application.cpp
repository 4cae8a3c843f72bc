// Each test runs with an application of its own, as in a process of its own.
#include "FreshApplication.h"

namespace {
const bool gRegistered = testutil::AppendListener(new testutil::TFreshApplication);
}  // namespace

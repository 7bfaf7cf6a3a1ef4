#pragma once
// The toolkit's test support under the short name these tests use.
#include "toolkit/ui/testing/harness.h"
#include "toolkit/ui/ui.h"

namespace test {
using ui::testing::Harness;
using ui::testing::LambdaProgram;
}  // namespace test

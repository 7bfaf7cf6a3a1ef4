#pragma once
// The toolkit's test support under the short name these tests use.
#include "ui/testing/harness.h"
#include "ui/ui.h"

namespace test {
using ui::testing::Harness;
using ui::testing::LambdaProgram;
}  // namespace test

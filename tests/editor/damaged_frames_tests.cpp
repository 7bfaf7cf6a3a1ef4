/*
 * Runs one shared sequence of steps at scale 1.0, then again at 1.25.
 */
#include "tests/editor/damaged_frames.h"

namespace vorlix::testing {

TEST_P(DamagedFrames, LookExactlyLikeAFullRedraw) {
    start(1.0f);
    run_steps();
}

TEST_P(DamagedFrames, LookExactlyLikeAFullRedrawAtAFractionalScale) {
    start(1.25f);
    run_steps();
}

}  // namespace vorlix::testing

// One stereo frame as the effects take and return it: by value, so that between the effects of the
// rack the pair stays in one register instead of going through memory around every call.
#pragma once

namespace korvane::effects {

struct Stereo {
    float left = 0.0f;
    float right = 0.0f;
};

}  // namespace korvane::effects

#pragma once
// The editor's parameter gestures on their way to the host: a fixed-size, lock-free queue with one
// producer (the GUI thread) and one consumer at a time (process, or a parameter flush, which the
// host never runs at the same time). The gestures of one editor action go in as one batch, which
// the consumer takes whole. Neither side ever waits; a push into a full queue is dropped and
// counted.
#include <cstddef>
#include <cstdint>

#include "framework/batch_queue.h"

namespace plug::clap_adapter {

struct Gesture {
    enum class Kind : uint8_t { Begin, Set, End };
    Kind kind = Kind::Set;
    uint32_t param_index = 0;  // position in the plug-in's parameter map
    float normalized = 0.0f;   // Set only
};

template <size_t Capacity>
using GestureQueue = BatchQueue<Gesture, Capacity>;

}  // namespace plug::clap_adapter

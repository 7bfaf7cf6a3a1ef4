#pragma once
// Puts a block's timed events in time order. Audio thread: in place, no allocation.
#include <cstddef>

namespace plug {

// Stable insertion sort by `time_of(item)`: equal times keep their arrival order, and the lists
// hosts send, already in order, cost one pass.
template <class T, class TimeOf>
void sort_by_time(T* items, size_t count, TimeOf time_of) {
    for (size_t i = 1; i < count; ++i) {
        const T item = items[i];
        size_t j = i;
        while (j > 0 && time_of(items[j - 1]) > time_of(item)) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

}  // namespace plug

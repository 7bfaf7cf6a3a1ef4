#pragma once
// Counts the global allocations made while armed. Linking `test_allocation_counter` replaces the
// global operator new and delete of the test executable (and of any plug-in module it loads).
#include <cstdint>

namespace test_support {

void arm_allocation_counter(bool armed);
uint64_t counted_allocations();
void reset_counted_allocations();

// Counts for as long as it lives.
class CountAllocations {
public:
    CountAllocations() { arm_allocation_counter(true); }
    ~CountAllocations() { arm_allocation_counter(false); }
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
};

}  // namespace test_support

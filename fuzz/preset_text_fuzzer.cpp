// libFuzzer entry: check_preset_text on every input; a failed property ends the run with its message.
#include <cstdio>
#include <cstdlib>

#include "fuzz/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto failure = vorlix::fuzz::check_preset_text({data, size})) {
        std::fprintf(stderr, "preset_text: %s\n", failure->c_str());
        std::abort();
    }
    return 0;
}

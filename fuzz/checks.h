#pragma once
// What the fuzz targets hold the readers of outside input to. Each check takes arbitrary bytes and
// returns the first property that fails, or nothing. The libFuzzer entries (`*_fuzzer.cpp`) and the
// ordinary regression tests (`tests/fuzz`) call the same checks. Main thread; not reentrant.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vorlix::fuzz {

using Failure = std::optional<std::string>;

// Preset text: the reader gives a sound or a message. An accepted sound writes text that reads
// back to the same sound, and the parameter updates that would load it are finite and in range.
Failure check_preset_text(std::span<const uint8_t> bytes);

// Saved state through the CLAP state extension of an instance that holds the instrument's
// parameters. A refused state leaves every value and the saved bytes as they were; an accepted one
// sets exactly the parameters it names, each in range, and keeps the others.
Failure check_saved_state(std::span<const uint8_t> bytes);

// Typed parameter text. Bytes 0 and 1 choose the parameter (by map position, modulo the count),
// byte 2 the road: the parameter object, CLAP's text-to-value, or the rest read as UTF-16 as a
// VST3 host passes it. The rest is the text. A parameter gives nothing, or a finite value in its
// range whose own text reads back to the same text.
Failure check_param_text(std::span<const uint8_t> bytes);

}  // namespace vorlix::fuzz

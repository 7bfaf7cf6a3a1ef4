#pragma once
// Text in the shapes VST3 wants: fixed-size 8-bit fields and UTF-16 strings. Main thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace plug::vst3 {

// Copies `text` into a field of `size` bytes, cut at a whole UTF-8 character, always terminated.
void copy_utf8(char* field, size_t size, std::string_view text);

// Writes `text` as UTF-16 into a field of `size` code units, cut at a whole character, terminated.
void copy_utf16(int16_t* field, size_t size, std::string_view text);

// Reads a terminated UTF-16 string of at most `max_units` code units; bad pairs become U+FFFD.
std::string from_utf16(const int16_t* text, size_t max_units);

}  // namespace plug::vst3

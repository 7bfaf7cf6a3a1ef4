#pragma once
// UTF-8 as the readers of outside text need it: strict checking, decoding with replacement, and
// encoding. Pure; any thread.
#include <cstddef>
#include <string>
#include <string_view>

namespace plug {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Length of the well-formed sequence at the start of `text` (1 to 4), 0 when it is malformed
// (overlong, a surrogate, above U+10FFFF, cut short) or `text` is empty.
size_t utf8_sequence_length(std::string_view text);

// The code point of the well-formed sequence of `length` bytes at the start of `text`.
char32_t decode_utf8(std::string_view text, size_t length);

// Decodes the character at `pos` and moves past it. A malformed sequence reads as U+FFFD and is
// passed over with the continuation bytes that follow it.
char32_t next_utf8(std::string_view text, size_t& pos);

// Offset of the first byte that does not start a well-formed sequence, or npos.
size_t find_invalid_utf8(std::string_view text);

void append_utf8(std::string& out, char32_t c);

}  // namespace plug

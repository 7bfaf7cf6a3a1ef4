#pragma once
// 32-bit float WAV files (format 3, IEEE float), interleaved channels.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/params/result.h"

namespace offline_host {

struct WavData {
    uint32_t sample_rate = 0;
    std::vector<std::vector<float>> channels;  // equal lengths
};

// Writes every channel of `wav`; fails when the channels differ in length or the file cannot be written.
plug::Result<plug::Ok> write_wav_float(const std::string& path, const WavData& wav);
// Reads what write_wav_float writes (and other format-3 32-bit files).
plug::Result<WavData> read_wav_float(const std::string& path);

}  // namespace offline_host

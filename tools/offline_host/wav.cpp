#include "tools/offline_host/wav.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace offline_host {
namespace {

constexpr uint16_t kFormatIeeeFloat = 3;

void put_u16(std::string& out, uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

uint32_t get_u32(const std::string& in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(in[at + i])) << (8 * i);
    return v;
}

uint16_t get_u16(const std::string& in, size_t at) { return uint16_t(uint8_t(in[at]) | (uint8_t(in[at + 1]) << 8)); }

}  // namespace

plug::Result<plug::Ok> write_wav_float(const std::string& path, const WavData& wav) {
    const uint16_t channels = uint16_t(wav.channels.size());
    if (channels == 0) return plug::Error{"wav: no channels"};
    const size_t frames = wav.channels[0].size();
    for (const auto& channel : wav.channels) {
        if (channel.size() != frames) return plug::Error{"wav: channels differ in length"};
    }
    const uint64_t data_bytes = uint64_t(frames) * channels * 4;
    if (data_bytes > 0xFFFFFF00u) return plug::Error{"wav: too long for one file"};

    std::string out;
    out.reserve(size_t(58 + data_bytes));
    out += "RIFF";
    put_u32(out, uint32_t(4 + 26 + 12 + 8 + data_bytes));
    out += "WAVE";
    out += "fmt ";
    put_u32(out, 18);
    put_u16(out, kFormatIeeeFloat);
    put_u16(out, channels);
    put_u32(out, wav.sample_rate);
    put_u32(out, wav.sample_rate * channels * 4);
    put_u16(out, uint16_t(channels * 4));
    put_u16(out, 32);
    put_u16(out, 0);  // no extension
    // Files that are not PCM carry the frame count in a fact chunk.
    out += "fact";
    put_u32(out, 4);
    put_u32(out, uint32_t(frames));
    out += "data";
    put_u32(out, uint32_t(data_bytes));
    for (size_t i = 0; i < frames; ++i) {
        for (const auto& channel : wav.channels) {
            uint32_t bits;
            std::memcpy(&bits, &channel[i], 4);
            put_u32(out, bits);
        }
    }

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return plug::Error{"wav: cannot open " + path};
    file.write(out.data(), std::streamsize(out.size()));
    if (!file) return plug::Error{"wav: cannot write " + path};
    return plug::Ok{};
}

plug::Result<WavData> read_wav_float(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return plug::Error{"wav: cannot open " + path};
    const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (in.size() < 12 || in.compare(0, 4, "RIFF") != 0 || in.compare(8, 4, "WAVE") != 0) {
        return plug::Error{"wav: not a RIFF WAVE file"};
    }
    WavData wav;
    uint16_t channels = 0;
    bool have_format = false;
    for (size_t at = 12; at + 8 <= in.size();) {
        const std::string id = in.substr(at, 4);
        const uint32_t size = get_u32(in, at + 4);
        const size_t body = at + 8;
        if (body + size > in.size()) return plug::Error{"wav: truncated chunk " + id};
        if (id == "fmt ") {
            if (size < 16) return plug::Error{"wav: short format chunk"};
            if (get_u16(in, body) != kFormatIeeeFloat || get_u16(in, body + 14) != 32) {
                return plug::Error{"wav: not 32-bit float"};
            }
            channels = get_u16(in, body + 2);
            wav.sample_rate = get_u32(in, body + 4);
            have_format = channels > 0;
        } else if (id == "data") {
            if (!have_format) return plug::Error{"wav: data before format"};
            const size_t frames = size / (4u * channels);
            wav.channels.assign(channels, std::vector<float>(frames));
            for (size_t i = 0; i < frames; ++i) {
                for (uint16_t c = 0; c < channels; ++c) {
                    const uint32_t bits = get_u32(in, body + (i * channels + c) * 4);
                    std::memcpy(&wav.channels[c][i], &bits, 4);
                }
            }
            return wav;
        }
        at = body + size + (size & 1);
    }
    return plug::Error{"wav: no data chunk"};
}

}  // namespace offline_host

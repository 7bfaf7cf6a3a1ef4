/*
 * Builds a PNG in memory and writes it out in one go. encode_png filters the rows into one buffer,
 * has deflate turn that into a zlib stream, and wraps each part with chunk, which adds the length
 * and checksum. deflate falls back to stored blocks, which a PNG reader inflates like any other
 * zlib data. The only state kept between calls is the CRC table, built on first use.
 */
#include "toolkit/ui/backend/png.h"

#include <array>
#include <algorithm>
#include <cstddef>
#include <cstdio>

#if VORLIX_HAVE_ZLIB
#include <zlib.h>
#endif

namespace ui {
namespace {
// The inversions on entry and exit cancel out between calls, so passing an earlier result as `crc`
// continues that checksum over more data.
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// A zlib stream of stored (uncompressed) blocks.
std::vector<uint8_t> stored(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    // Runs at least once, so empty input still yields a final block of length 0; 70000 bytes
    // become a block of 65535 and a last one of 4465.
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        // The length and its complement go low byte first, unlike the big-endian fields that put32
        // writes.
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(pos), raw.begin() + std::ptrdiff_t(pos + n));
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        // Adler-32 over the uncompressed bytes; reducing at each step keeps both sums below 65521,
        // so b fits the upper half of the word.
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, (b << 16) | a);
    return z;
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, uint32_t(data.size()));
    // Taken after the length, because the checksum covers the type and the data only.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, crc32(&out[start], out.size() - start));
}

#if VORLIX_HAVE_ZLIB
std::vector<uint8_t> deflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> z(size);
    if (compress2(z.data(), &size, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK) return stored(raw);
    // compress2 has replaced the capacity in `size` with the bytes written; the unused tail must
    // not reach the chunk.
    z.resize(size);
    return z;
}
#else
std::vector<uint8_t> deflate(const std::vector<uint8_t>& raw) { return stored(raw); }
#endif
}  // namespace

// `image.rgba` has to hold at least width * height * 4 bytes, as rows are read straight through
// its pointer.
std::vector<uint8_t> encode_png(const Image& image) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    put32(header, uint32_t(image.width));
    put32(header, uint32_t(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    chunk(out, "IHDR", header);

    // Scanlines led by filter type 1 (each byte minus the one a pixel to the left): flat
    // colours and gradients, most of an editor, turn into runs of small numbers.
    std::vector<uint8_t> raw;
    const size_t stride = size_t(image.width) * 4;
    raw.reserve((stride + 1) * size_t(image.height));
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rgba.data() + stride * size_t(y);
        raw.push_back(1);
        // The first pixel has no left neighbour and subtracts 0. Differences wrap modulo 256: 10
        // after 250 is stored as 16.
        for (size_t i = 0; i < stride; ++i) raw.push_back(uint8_t(row[i] - (i >= 4 ? row[i - 4] : 0)));
    }
    chunk(out, "IDAT", deflate(raw));
    chunk(out, "IEND", {});
    return out;
}

Result<Ok> write_png(const std::string& path, const Image& image) {
    std::vector<uint8_t> bytes = encode_png(image);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return Error{"cannot open " + path + " for writing"};
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    // fclose flushes what is still buffered, so a write error may show only here; closing before
    // the test also releases the file after a short write.
    bool closed = std::fclose(f) == 0;
    if (written != bytes.size() || !closed) return Error{"cannot write " + path};
    return Ok{};
}

}  // namespace ui

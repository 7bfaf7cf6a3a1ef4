#pragma once
// Writing RGBA images as PNG files (deflate through zlib where it is built in, else stored blocks).
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/ui/result.h"

namespace ui {

// Top row first, 4 bytes per pixel, straight alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    struct Pixel {
        uint8_t r, g, b, a;
    };
    Pixel at(int x, int y) const {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

std::vector<uint8_t> encode_png(const Image& image);
Result<Ok> write_png(const std::string& path, const Image& image);

}  // namespace ui

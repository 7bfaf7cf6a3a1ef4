#pragma once
// A window's pixels as the X server shows them: probes and pictures for the window tests.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "toolkit/ui/backend/png.h"

// After the toolkit: X11 defines macros (None, Status) that clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace test_support {

// One channel of a TrueColor pixel, as 8 bits: the `mask`'s bits scaled to 0..255, so that a server
// of 16 or 30 bits a pixel reads back as one of 24 does (up to its coarser steps).
inline uint8_t channel_of(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return uint8_t((value * 255 + top / 2) / top);
}

// The pixels of the `width` × `height` area at (x, y) of `window` (the whole window when `width`
// is 0), at any TrueColor depth; an empty image when the window cannot be read.
inline ui::Image capture_window(Display* display, ::Window window, int x = 0, int y = 0, int width = 0, int height = 0) {
    ui::Image out;
    XWindowAttributes attributes{};
    if (!window || !XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return out;
    if (width == 0) {
        x = y = 0;
        width = attributes.width;
        height = attributes.height;
    }
    XImage* image = XGetImage(display, window, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!image) return out;
    out.width = width;
    out.height = height;
    out.rgba.resize(size_t(width) * size_t(height) * 4);
    const Visual* visual = attributes.visual;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            uint8_t* d = &out.rgba[(size_t(row) * size_t(width) + size_t(column)) * 4];
            d[0] = channel_of(pixel, visual->red_mask);
            d[1] = channel_of(pixel, visual->green_mask);
            d[2] = channel_of(pixel, visual->blue_mask);
            d[3] = 255;
        }
    }
    XDestroyImage(image);
    return out;
}

// One pixel; black when the window cannot be read.
inline ui::Image::Pixel pixel_at(Display* display, ::Window window, int x, int y) {
    const ui::Image one = capture_window(display, window, x, y, 1, 1);
    return one.rgba.empty() ? ui::Image::Pixel{0, 0, 0, 0} : one.at(0, 0);
}

// True once the window has drawn anything but black at (x, y).
inline bool drawn_at(Display* display, ::Window window, int x, int y) {
    const ui::Image::Pixel p = pixel_at(display, window, x, y);
    return p.r || p.g || p.b;
}

// The whole window, also written as `name` into the directory that $`output_variable` names (the
// working directory when unset), for looking at.
inline ui::Image screenshot(Display* display, ::Window window, const std::string& name, const char* output_variable) {
    XSync(display, False);
    ui::Image out = capture_window(display, window);
    const char* dir = std::getenv(output_variable);
    if (!out.rgba.empty()) (void)ui::write_png(std::string(dir ? dir : ".") + "/" + name, out);
    return out;
}

}  // namespace test_support

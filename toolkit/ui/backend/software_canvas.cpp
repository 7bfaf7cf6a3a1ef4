/*
 * Draws NanoVG frames into a vector of premultiplied words and converts them for reading back.
 * resize sets the buffer, begin_frame lends it to the CPU context together with a clip, and
 * end_frame takes it back, so drawing belongs between those two. paint_regions runs that cycle
 * once for each non-empty region, over the pixels kept from before.
 */
#include "toolkit/ui/backend/software_canvas.h"

#include <algorithm>
#include <cmath>

#include "toolkit/ui/backend/cpu_nanovg.h"
#include "toolkit/ui/backend/nanovg_api.h"

namespace ui {

SoftwareCanvas::SoftwareCanvas() : SoftwareCanvas(kNvgAntialias | kNvgStencilStrokes) {}

SoftwareCanvas::SoftwareCanvas(int nvg_flags) : canvas_(cpu_nvg_create(nvg_flags), cpu_nvg_delete) {}

void SoftwareCanvas::resize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    // An unchanged size keeps the pixels, which repainting only some regions depends on.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    pixels_.assign(size_t(width) * size_t(height), 0);
}

void SoftwareCanvas::clear(Color c) { clear(c, {0, 0, width_, height_}); }

void SoftwareCanvas::clear(Color c, PixelRect region) {
    auto channel = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const float a = std::clamp(c.a, 0.0f, 1.0f);
    // Half-transparent white gives 128 for alpha and for each colour: 0x80808080.
    const uint32_t word = channel(a) << 24 | channel(c.r * a) << 16 | channel(c.g * a) << 8 | channel(c.b * a);
    const PixelRect r = region.inside(width_, height_);
    for (int y = r.y; y < r.y + r.height; ++y) std::fill_n(pixels_.data() + size_t(y) * size_t(width_) + size_t(r.x), r.width, word);
}

void SoftwareCanvas::begin_frame(Size logical, float scale) { begin_frame(logical, scale, {0, 0, width_, height_}); }

void SoftwareCanvas::begin_frame(Size logical, float scale, PixelRect only) {
    if (!valid()) return;
    // Set at each frame, because resize can reallocate the buffer.
    cpu_nvg_set_target(canvas_.context(), pixels_.data(), width_, height_, stride_bytes());
    const PixelRect r = only.inside(width_, height_);
    cpu_nvg_set_clip(canvas_.context(), r.x, r.y, r.width, r.height);
    canvas_.begin_frame(logical, scale);
}

void SoftwareCanvas::end_frame() {
    if (!valid()) return;
    canvas_.end_frame();
    // Unset so that the context holds no pointer that a later resize would leave dangling.
    cpu_nvg_set_target(canvas_.context(), nullptr, 0, 0, 0);
}

Image SoftwareCanvas::image() const {
    Image img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(size_t(width_) * size_t(height_) * 4);
    uint8_t* out = img.rgba.data();
    for (uint32_t p : pixels_) {
        // Alpha 0 has nothing to divide by and gives black; alpha 128 with a stored 64 gives (64 *
        // 255 + 64) / 128 = 128.
        const uint32_t a = p >> 24;
        const uint32_t c[3] = {(p >> 16) & 255u, (p >> 8) & 255u, p & 255u};
        // Straight alpha, rounded as the OpenGL read-back rounds.
        for (int i = 0; i < 3; ++i) *out++ = a == 0 ? 0 : uint8_t(std::min(255u, (c[i] * 255u + a / 2) / a));
        *out++ = uint8_t(a);
    }
    return img;
}

void paint_regions(SoftwareCanvas& target, const DamageTracker& frame, const std::vector<PixelRect>& regions, float scale) {
    // The logical size covers the whole target, not the region, so the drawing keeps its place;
    // `scale` divides and must not be 0.
    const Size logical{float(target.width()) / scale, float(target.height()) / scale};
    for (const PixelRect& region : regions) {
        const PixelRect r = region.inside(target.width(), target.height());
        if (r.empty()) continue;
        target.clear(Color::black(), r);
        target.begin_frame(logical, scale, r);
        frame.replay(target.canvas(), r);
        target.end_frame();
    }
}

}  // namespace ui

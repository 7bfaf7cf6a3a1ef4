/*
 * Turns the canvas's drawing calls into NanoVG calls. Fills and strokes share one route: emit
 * rebuilds the path in NanoVG, apply_paint sets its colour, gradient or image, and then NanoVG
 * fills or strokes it; a quad is broken down into a shadow and such paths. Opacity is tracked here
 * and multiplied into each paint, with a stack that moves in step with NanoVG's own saved states.
 * Drawing belongs between begin_frame and end_frame, which also age the cached gradient images.
 */
#include "toolkit/ui/backend/nanovg_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/ui/backend/nanovg_api.h"
#include "toolkit/ui/backend/nanovg_deletes.h"

namespace ui {

// Only the alpha is scaled: the colour stays straight, and NanoVG premultiplies it later.
static NVGcolor nvg(Color c, float alpha) { return nvgRGBAf(c.r, c.g, c.b, c.a * alpha); }

// nvgRoundedRectVarying's outline, point for point, less the curves of square corners: NanoVG
// flattens a curve of zero length by halving it down to its deepest level (2047 steps) only to add
// no point, and a piano key has two such corners.
static void rounded_rect(NVGcontext* vg, float x, float y, float w, float h, float tl, float tr, float br, float bl) {
    if (tl < 0.1f && tr < 0.1f && br < 0.1f && bl < 0.1f) {
        nvgRect(vg, x, y, w, h);
        return;
    }
    const float halfw = std::abs(w) * 0.5f, halfh = std::abs(h) * 0.5f;
    const float sw = w >= 0.0f ? 1.0f : -1.0f, sh = h >= 0.0f ? 1.0f : -1.0f;
    // Each radius is limited to half the side separately in x and y, so a radius of 10 on a 30 ×
    // 12 box gives a corner 10 wide and 6 high. The signs keep the corners inside a box of
    // negative width or height.
    const float rxBL = std::min(bl, halfw) * sw, ryBL = std::min(bl, halfh) * sh;
    const float rxBR = std::min(br, halfw) * sw, ryBR = std::min(br, halfh) * sh;
    const float rxTR = std::min(tr, halfw) * sw, ryTR = std::min(tr, halfh) * sh;
    const float rxTL = std::min(tl, halfw) * sw, ryTL = std::min(tl, halfh) * sh;
    constexpr float k = 1 - 0.5522847493f;  // one minus NanoVG's handle length for a quarter circle
    // Leaving a curve out opens no gap: with both radii zero, the line before it already ends on
    // the corner. One nonzero radius is enough to keep the curve.
    auto curved = [](float rx, float ry) { return rx != 0.0f || ry != 0.0f; };
    nvgMoveTo(vg, x, y + ryTL);
    nvgLineTo(vg, x, y + h - ryBL);
    if (curved(rxBL, ryBL)) nvgBezierTo(vg, x, y + h - ryBL * k, x + rxBL * k, y + h, x + rxBL, y + h);
    nvgLineTo(vg, x + w - rxBR, y + h);
    if (curved(rxBR, ryBR)) nvgBezierTo(vg, x + w - rxBR * k, y + h, x + w, y + h - ryBR * k, x + w, y + h - ryBR);
    nvgLineTo(vg, x + w, y + ryTR);
    if (curved(rxTR, ryTR)) nvgBezierTo(vg, x + w, y + ryTR * k, x + w - rxTR * k, y, x + w - rxTR, y);
    nvgLineTo(vg, x + rxTL, y);
    if (curved(rxTL, ryTL)) nvgBezierTo(vg, x + rxTL * k, y, x, y + ryTL * k, x, y + ryTL);
    nvgClosePath(vg);
}

NanoVGCanvas::NanoVGCanvas() : NanoVGCanvas(DGL_NAMESPACE::nvgCreateGL(kNvgAntialias | kNvgStencilStrokes), nvgDeleteGL2) {}

// The canvas owns `vg` from here on. With null it is still built, but valid() is false.
NanoVGCanvas::NanoVGCanvas(NVGcontext* vg, void (*destroy)(NVGcontext*)) : vg_(vg), destroy_(destroy) {
    if (vg_) register_fonts(vg_);
}

NanoVGCanvas::~NanoVGCanvas() {
    if (!vg_) return;
    // The images belong to the context, so they go before it does.
    for (auto& [key, img] : gradient_images_) nvgDeleteImage(vg_, img.image);
    destroy_(vg_);
}

void NanoVGCanvas::abandon() {
    if (!vg_) return;
    // Lives to the end of the function and so covers destroy_, which is where the textures are
    // deleted. The images are only forgotten, not deleted one by one.
    const DropNanoVGDeletes dropped;
    gradient_images_.clear();
    destroy_(vg_);
    // Keeps the destructor from freeing the context a second time.
    vg_ = nullptr;
}

void NanoVGCanvas::begin_frame(Size logical, float scale) {
    ++frame_;
    // A save left open in the last frame must not dim this one; NanoVG resets its own state stack
    // in nvgBeginFrame.
    alpha_ = 1.0f;
    alpha_stack_.clear();
    nvgBeginFrame(vg_, logical.width, logical.height, scale);
}

void NanoVGCanvas::end_frame() {
    nvgEndFrame(vg_);
    // Drop gradient images unused for a while.
    for (auto it = gradient_images_.begin(); it != gradient_images_.end();) {
        // An image last used in frame 10 survives the end of frame 130 and goes at the end of
        // frame 131 (121 > 120). This runs after nvgEndFrame because the queued draws refer to
        // their images until they are flushed.
        if (frame_ - it->second.last_used > 120) {
            nvgDeleteImage(vg_, it->second.image);
            it = gradient_images_.erase(it);
        } else {
            ++it;
        }
    }
}

void NanoVGCanvas::save() {
    nvgSave(vg_);
    // NanoVG's saved state does not include alpha_, so it needs a stack of its own, pushed and
    // popped together with NanoVG's.
    alpha_stack_.push_back(alpha_);
}

void NanoVGCanvas::restore() {
    nvgRestore(vg_);
    // A restore without a matching save leaves the opacity as it is.
    if (!alpha_stack_.empty()) {
        alpha_ = alpha_stack_.back();
        alpha_stack_.pop_back();
    }
}

void NanoVGCanvas::translate(float dx, float dy) { nvgTranslate(vg_, dx, dy); }

// Can only narrow the current clip, until restore brings the earlier one back. Negative sizes
// count as empty.
void NanoVGCanvas::clip(const Rect& r) { nvgIntersectScissor(vg_, r.x, r.y, std::max(0.0f, r.width), std::max(0.0f, r.height)); }

// Factors accumulate: 0.5 inside 0.5 draws at 0.25. There is no inverse, so a caller wraps this in
// save and restore.
void NanoVGCanvas::multiply_alpha(float alpha) { alpha_ *= std::clamp(alpha, 0.0f, 1.0f); }

void NanoVGCanvas::emit(const Path& path) {
    // Discards the path before it, including one that was emitted but never painted. NanoVG
    // transforms the points as they are added, so any translate must come first.
    nvgBeginPath(vg_);
    for (const Path::Command& c : path.commands()) {
        const float* v = c.v;
        switch (c.op) {
            case Path::Op::MoveTo: nvgMoveTo(vg_, v[0], v[1]); break;
            case Path::Op::LineTo: nvgLineTo(vg_, v[0], v[1]); break;
            case Path::Op::BezierTo: nvgBezierTo(vg_, v[0], v[1], v[2], v[3], v[4], v[5]); break;
            case Path::Op::Arc:
                // The tolerance catches whole turns whose angles were rounded. A sweep from 0 to
                // 2π is drawn as 0 to π and π to 2π; the second half starts where the first ended,
                // so they join without a seam.
                if (v[4] - v[3] >= 2 * NVG_PI - 1e-4f) {
                    // NanoVG draws nothing for a sweep of exactly a whole turn: two halves.
                    nvgArc(vg_, v[0], v[1], v[2], v[3], v[3] + NVG_PI, NVG_CW);
                    nvgArc(vg_, v[0], v[1], v[2], v[3] + NVG_PI, v[4], NVG_CW);
                } else {
                    nvgArc(vg_, v[0], v[1], v[2], v[3], v[4], NVG_CW);
                }
                break;
            case Path::Op::Rect: nvgRect(vg_, v[0], v[1], v[2], v[3]); break;
            case Path::Op::RoundedRect: rounded_rect(vg_, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]); break;
            case Path::Op::Circle: nvgCircle(vg_, v[0], v[1], v[2]); break;
            case Path::Op::Close: nvgClosePath(vg_); break;
        }
    }
}

// Covers the stops in order, by the bit patterns of their offsets and colours. The direction of
// the gradient is left out, since the image holds only the colours along the line: gradients that
// differ just in angle share one image.
static uint64_t hash_gradient(const Gradient& g) {
    uint64_t h = 1469598103934665603ull;
    auto mixf = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        h = (h ^ bits) * 1099511628211ull;
    };
    for (int i = 0; i < g.stop_count(); ++i) {
        const ColorStop& s = g.stop(i);
        mixf(s.offset); mixf(s.color.r); mixf(s.color.g); mixf(s.color.b); mixf(s.color.a);
    }
    return h;
}

int NanoVGCanvas::gradient_image(const Gradient& g) {
    uint64_t key = hash_gradient(g);
    auto it = gradient_images_.find(key);
    if (it != gradient_images_.end()) {
        // Marks the image as used in this frame, which postpones its removal in end_frame.
        it->second.last_used = frame_;
        return it->second.image;
    }
    constexpr int kWidth = 256;
    unsigned char pixels[kWidth * 4];
    // Texel i takes the colour at (i + 0.5) / 256: about 0.002 for the first and 0.998 for the
    // last.
    for (int i = 0; i < kWidth; ++i) {
        // Texel centres span 0..1 exactly at the ends of the pattern.
        Color c = g.sample((float(i) + 0.5f) / float(kWidth));
        // Premultiplied, as NanoVG blends its own gradients.
        pixels[i * 4 + 0] = (unsigned char)std::lround(std::clamp(c.r * c.a, 0.0f, 1.0f) * 255);
        // White at alpha 0.5 is stored as 128 in all four channels (127.5 rounded up).
        pixels[i * 4 + 1] = (unsigned char)std::lround(std::clamp(c.g * c.a, 0.0f, 1.0f) * 255);
        pixels[i * 4 + 2] = (unsigned char)std::lround(std::clamp(c.b * c.a, 0.0f, 1.0f) * 255);
        pixels[i * 4 + 3] = (unsigned char)std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255);
    }
    int image = nvgCreateImageRGBA(vg_, kWidth, 1, NVG_IMAGE_PREMULTIPLIED, pixels);
    gradient_images_[key] = {image, frame_};
    return image;
}

// Returns false when there is nothing to paint with, and the callers then skip the fill or stroke.
// `stroke` chooses which of NanoVG's two paints is set.
bool NanoVGCanvas::apply_paint(const Paint& paint, bool stroke) {
    const Background& bg = paint.background;
    if (bg.kind == Background::Kind::Solid) {
        NVGcolor c = nvg(bg.color, alpha_);
        stroke ? nvgStrokeColor(vg_, c) : nvgFillColor(vg_, c);
        return true;
    }
    if (bg.kind != Background::Kind::Linear || bg.gradient.stop_count() == 0) return false;
    const Gradient& g = bg.gradient;
    // A single stop has no line to run along, so it is a plain colour.
    if (g.stop_count() == 1) {
        NVGcolor c = nvg(g.stop(0).color, alpha_);
        stroke ? nvgStrokeColor(vg_, c) : nvgFillColor(vg_, c);
        return true;
    }
    Point s, e;
    g.endpoints(paint.gradient_bounds, s, e);
    NVGpaint p;
    if (g.stop_count() == 2) {
        // NanoVG holds the end colours beyond the ends, so two stops map onto its own gradient.
        float o0 = g.stop(0).offset, o1 = g.stop(1).offset;
        // Moves the ends to the stops: on a line from x = 0 to 100, offsets 0.25 and 0.75 give a
        // gradient from 25 to 75.
        Point a{s.x + (e.x - s.x) * o0, s.y + (e.y - s.y) * o0};
        Point b{s.x + (e.x - s.x) * o1, s.y + (e.y - s.y) * o1};
        // Two stops at one place make a hard edge. The second is moved on by a ten-thousandth of
        // the line, 0.01 on a line of 100, so that the gradient keeps its direction.
        if (distance(a, b) < 1e-4f) b = {a.x + (e.x - s.x) * 1e-4f, a.y + (e.y - s.y) * 1e-4f};
        p = nvgLinearGradient(vg_, a.x, a.y, b.x, b.y, nvg(g.stop(0).color, alpha_), nvg(g.stop(1).color, alpha_));
    } else {
        // An image pattern one texel high, stretched along the gradient line and rotated to it.
        float length = std::max(distance(s, e), 1e-3f);
        // The pattern starts at s and is turned about it, so its width runs towards e. The opacity
        // is passed with the pattern rather than stored in the image, so a fading gradient keeps
        // using the same image.
        float angle = std::atan2(e.y - s.y, e.x - s.x);
        // The texture clamps at its edges, so every point across the line samples its one row.
        p = nvgImagePattern(vg_, s.x, s.y, length, 1.0f, angle, gradient_image(g), alpha_);
    }
    // NanoVG applies the current transform to the paint here, as it did to the path's points, so
    // the gradient moves with the shape.
    stroke ? nvgStrokePaint(vg_, p) : nvgFillPaint(vg_, p);
    return true;
}

void NanoVGCanvas::fill_path(const Path& path, const Paint& paint) {
    if (path.empty()) return;
    emit(path);
    if (apply_paint(paint, false)) nvgFill(vg_);
}

void NanoVGCanvas::stroke_path(const Path& path, const Stroke& stroke) {
    if (path.empty() || stroke.width <= 0.0f) return;
    // NanoVG has no dashes, so they are cut into the path itself and stroked as separate pieces.
    if (stroke.dash_count > 0) {
        emit(dash_path(path, stroke.dash.data(), stroke.dash_count, stroke.dash_offset));
    } else {
        emit(path);
    }
    if (!apply_paint(stroke.paint, true)) return;
    // Width, cap and join stay set in NanoVG from one stroke to the next, so all three are set
    // each time.
    nvgStrokeWidth(vg_, stroke.width);
    nvgLineCap(vg_, stroke.cap == LineCap::Round ? NVG_ROUND : stroke.cap == LineCap::Square ? NVG_SQUARE : NVG_BUTT);
    nvgLineJoin(vg_, stroke.join == LineJoin::Round ? NVG_ROUND : stroke.join == LineJoin::Bevel ? NVG_BEVEL : NVG_MITER);
    nvgStroke(vg_);
}

void NanoVGCanvas::fill_quad(const Quad& q) {
    const Rect& b = q.bounds;
    if (b.width <= 0 || b.height <= 0) return;
    const Radius& r = q.border.radius;
    if (q.shadow.color.a > 0.0f) {
        // NanoVG's box gradient takes one radius for all corners; the largest is used.
        float radius = std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left});
        float blur = std::max(q.shadow.blur, 0.5f);
        Rect sb = b.translated(q.shadow.offset.x, q.shadow.offset.y);
        NVGpaint shadow = nvgBoxGradient(vg_, sb.x, sb.y, sb.width, sb.height, radius, blur, nvg(q.shadow.color, alpha_),
                                         nvgRGBAf(q.shadow.color.r, q.shadow.color.g, q.shadow.color.b, 0));
        nvgBeginPath(vg_);
        // Widened by the blur so that the fade ends before the rectangle does. The shadow is also
        // painted beneath the quad and shows through a translucent background.
        Rect ext = sb.expanded(blur);
        nvgRect(vg_, ext.x, ext.y, ext.width, ext.height);
        nvgFillPaint(vg_, shadow);
        nvgFill(vg_);
    }
    if (!q.background.is_none()) fill_path(Path().rounded_rect(b, r), Paint{q.background.kind == Background::Kind::Solid
                                                                                 ? Paint(q.background.color)
                                                                                 : Paint(q.background.gradient, b)});
    if (q.border.width > 0.0f && q.border.color.a > 0.0f) {
        // Inside the bounds: the stroke's centre line is half a width in.
        float h = q.border.width * 0.5f;
        // A border of 2 on a 100 × 40 box is stroked along a 98 × 38 one, 1 in from each side, so
        // its outer edge falls on the bounds. A border wider than the box leaves a size of 0, not
        // a negative one.
        Rect in{b.x + h, b.y + h, std::max(0.0f, b.width - q.border.width), std::max(0.0f, b.height - q.border.width)};
        // Half a width less, so the outer edge keeps the radius asked for: 8 with a border of 2 is
        // stroked at 7.
        Radius ri{std::max(0.0f, r.top_left - h), std::max(0.0f, r.top_right - h), std::max(0.0f, r.bottom_right - h),
                  std::max(0.0f, r.bottom_left - h)};
        Stroke s(q.border.color, q.border.width);
        // Square corners stay sharp.
        s.join = LineJoin::Miter;
        s.cap = LineCap::Butt;
        stroke_path(Path().rounded_rect(in, ri), s);
    }
}

void NanoVGCanvas::fill_text(std::string_view text, Point anchor, const TextStyle& style) {
    if (text.empty()) return;
    int face = font_face(vg_, style.font);
    if (face < 0) return;
    nvgFontFaceId(vg_, face);
    nvgFontSize(vg_, style.size);
    int h = style.align_x == HAlign::Left ? NVG_ALIGN_LEFT : style.align_x == HAlign::Center ? NVG_ALIGN_CENTER : NVG_ALIGN_RIGHT;
    // Each line is placed by its middle, which is why the loop below adds half a line.
    nvgTextAlign(vg_, h | NVG_ALIGN_MIDDLE);
    nvgFillColor(vg_, nvg(style.color, alpha_));
    const float line = style.size * style.line_height;
    // A trailing newline counts as one more, empty line and adds to the height of the block.
    int lines = 1 + int(std::count(text.begin(), text.end(), '\n'));
    float block = line * float(lines);
    // Size 10 at line height 1.5 makes lines of 15; two of them centred on y = 100 start at 85,
    // with their middles at 92.5 and 107.5.
    float top = style.align_y == VAlign::Top ? anchor.y
              : style.align_y == VAlign::Center ? anchor.y - block * 0.5f
                                                : anchor.y - block;
    size_t start = 0;
    for (int i = 0; i < lines; ++i) {
        size_t end = text.find('\n', start);
        std::string_view l = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!l.empty()) nvgText(vg_, anchor.x, top + line * (float(i) + 0.5f), l.data(), l.data() + l.size());
        // After the last line `end` is npos and this wraps to 0, but the line count ends the loop
        // before it is used.
        start = end + 1;
    }
}

}  // namespace ui

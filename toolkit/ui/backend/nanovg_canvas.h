#pragma once
// The canvas on a NanoVG context (a window's or an offscreen one, drawn by OpenGL or on the CPU).
// Call begin_frame/end_frame around each frame, with the GL context current for a GL context.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "toolkit/ui/canvas.h"

struct NVGcontext;

namespace ui {

class NanoVGCanvas final : public Canvas {
public:
    // Creates a GL2 NanoVG context on the current OpenGL context and registers the fonts.
    NanoVGCanvas();
    // Draws through `vg` (null: not valid), registering the fonts on it; `destroy` deletes it with
    // the canvas.
    NanoVGCanvas(NVGcontext* vg, void (*destroy)(NVGcontext*));
    ~NanoVGCanvas() override;
    NanoVGCanvas(const NanoVGCanvas&) = delete;
    NanoVGCanvas& operator=(const NanoVGCanvas&) = delete;

    // Frees the context without a call to OpenGL, for a GL context that can no longer be made
    // current: its objects go with it. Not valid afterwards.
    void abandon();

    bool valid() const { return vg_ != nullptr; }
    NVGcontext* context() const { return vg_; }

    // `logical` is the drawing area in logical pixels; `scale` physical pixels per logical pixel.
    void begin_frame(Size logical, float scale);
    void end_frame();

    void save() override;
    void restore() override;
    void translate(float dx, float dy) override;
    void clip(const Rect& r) override;
    void multiply_alpha(float alpha) override;
    void fill_path(const Path& path, const Paint& paint) override;
    void stroke_path(const Path& path, const Stroke& stroke) override;
    void fill_quad(const Quad& quad) override;
    void fill_text(std::string_view text, Point anchor, const TextStyle& style) override;

private:
    void emit(const Path& path);
    bool apply_paint(const Paint& paint, bool stroke);
    int gradient_image(const Gradient& g);

    NVGcontext* vg_ = nullptr;
    void (*destroy_)(NVGcontext*) = nullptr;
    std::vector<float> alpha_stack_;
    float alpha_ = 1.0f;
    // Gradients of more than two stops are drawn from a 1-pixel-high image per gradient.
    struct CachedImage {
        int image;
        uint64_t last_used;
    };
    std::unordered_map<uint64_t, CachedImage> gradient_images_;
    uint64_t frame_ = 0;
};

}  // namespace ui

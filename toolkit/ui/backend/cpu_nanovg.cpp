// The CPU renderer behind cpu_nanovg.h. NanoVG hands it the same fills, strokes and triangles it
// hands its OpenGL 2 back end; they are queued as that back end queues them and drawn at the end
// of the frame the way its draw calls draw them:
// - a fill marks the stencil with the winding of its outlines (swept by scanline here rather than
//   drawn as triangle fans: the fans' counts add up to the winding number), draws its fringe
//   where the stencil is clear and covers its bounds where it is not; a convex fill draws its fan
//   and fringe directly;
// - a stroke draws its strip where the stencil is clear, once where the shader's edge alpha is
//   nearly full and marking the stencil, then the antialiased rest, then clears the stencil;
// - triangles (text) sample the texture at their texture coordinates.
// Triangles are culled as the GL back end culls them, and every pixel is shaded with the fragment
// shader's own formulas (scissor mask, stroke mask, sdroundrect gradients, image paints) in four
// lanes at a time, then blended in 8 bits the way a GL framebuffer of 8-bit channels blends.
#include "toolkit/ui/backend/cpu_nanovg.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "toolkit/ui/backend/cpu_raster.h"
#include "toolkit/ui/backend/nanovg_api.h"
#include "toolkit/ui/text.h"

namespace ui {
namespace {

using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));
using U4 = uint32_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline F4 splat(float x) { return F4{x, x, x, x}; }
[[gnu::always_inline]] inline F4 vmin(F4 a, F4 b) { return _mm_min_ps(a, b); }
[[gnu::always_inline]] inline F4 vmax(F4 a, F4 b) { return _mm_max_ps(a, b); }
[[gnu::always_inline]] inline F4 clamp01(F4 a) { return vmin(vmax(a, splat(0.0f)), splat(1.0f)); }
[[gnu::always_inline]] inline F4 vabs(F4 a) { return (F4)((I4)a & I4{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}); }
[[gnu::always_inline]] inline I4 to_int(F4 a) { return (I4)_mm_cvtps_epi32(a); }  // rounds to nearest
[[gnu::always_inline]] inline F4 to_float(I4 a) { return _mm_cvtepi32_ps((__m128i)a); }
[[gnu::always_inline]] inline I4 less(F4 a, F4 b) { return (I4)_mm_cmplt_ps(a, b); }
[[gnu::always_inline]] inline I4 select(I4 m, I4 a, I4 b) { return (a & m) | (b & ~m); }

// The fragment shader's inputs, filled as glnvg__convertPaint fills them.
enum ShaderType { kFillGradient = 0, kFillImage = 1, kImageTriangles = 3 };

struct Uniforms {
    float scissor_mat[6];
    float paint_mat[6];
    float inner[4], outer[4];  // premultiplied
    float scissor_ext[2], scissor_scale[2];
    float extent[2];
    float radius, feather, stroke_mult, stroke_thr;
    int tex_type;  // 0 premultiplied RGBA, 1 straight RGBA, 2 alpha
    int type;
    int image;
    bool scissored;
    float scissor_xform[6];  // the scissor's own transform, for the box it can show through
};

struct Texture {
    int id = 0;
    int type = 0;  // NVG_TEXTURE_*
    int width = 0, height = 0;
    int flags = 0;
    std::vector<uint8_t> texels;  // one byte a texel for NVG_TEXTURE_ALPHA, else RGBA
    bool alpha() const { return type == NVG_TEXTURE_ALPHA; }
};

// Blend factors, as glnvg__blendCompositeOperation maps NanoVG's.
struct Blend {
    int src_rgb = NVG_ONE, dst_rgb = NVG_ONE_MINUS_SRC_ALPHA, src_alpha = NVG_ONE, dst_alpha = NVG_ONE_MINUS_SRC_ALPHA;
    bool source_over() const {
        return src_rgb == NVG_ONE && dst_rgb == NVG_ONE_MINUS_SRC_ALPHA && src_alpha == NVG_ONE &&
               dst_alpha == NVG_ONE_MINUS_SRC_ALPHA;
    }
};

Blend blend_of(NVGcompositeOperationState op) {
    auto valid = [](int f) { return f >= NVG_ZERO && f <= NVG_SRC_ALPHA_SATURATE && (f & (f - 1)) == 0; };
    if (!valid(op.srcRGB) || !valid(op.dstRGB) || !valid(op.srcAlpha) || !valid(op.dstAlpha)) return Blend{};
    return Blend{op.srcRGB, op.dstRGB, op.srcAlpha, op.dstAlpha};
}

enum class CallType { Fill, ConvexFill, Stroke, Triangles };

struct Call {
    CallType type;
    int path_offset = 0, path_count = 0;
    int triangle_offset = 0, triangle_count = 0;
    int uniform_offset = 0;
    Blend blend;
    float bounds[4] = {};
};

struct PathRange {
    int fill_offset, fill_count, stroke_offset, stroke_count;
};

// Two attributes over a triangle, at pixel centres (X, Y): u + du_dx * X + du_dy * Y, and v alike.
struct Plane {
    double u, du_dx, du_dy;
    double v, dv_dx, dv_dy;
};

enum class StencilTest { None, Clear, ClearThenMark };
enum class Kind { Solid, Gradient, Image, Triangles };

class CpuRenderer;

// One draw call's shader state, in pixel coordinates.
struct Shader {
    Uniforms u;
    Kind kind = Kind::Solid;
    const Texture* texture = nullptr;
    double paint[6];    // pixel centre -> paint space
    double scissor[6];  // pixel centre -> scissor space
    bool edge_aa = true;
    Blend blend;
    raster::ClipBox box;  // where the shader can colour anything
    // The stroke mask inside a fill (u = 0.5, v = 1 there).
    float interior_alpha = 1.0f;
    // The shading loop for spans with and without the triangle's stroke mask, per stencil test.
    using Kernel = void (CpuRenderer::*)(const Shader&, int, int, int, const Plane*);
    Kernel kernels[2][3];
    // The uniforms in lanes.
    struct Constants {
        F4 zero, half, one, two;
        F4 inner_r, inner_g, inner_b, inner_a, outer_r, outer_g, outer_b, outer_a;
        F4 scissor_ext_x, scissor_ext_y, scissor_scale_x, scissor_scale_y;
        F4 stroke_mult, stroke_thr, interior_alpha;
        F4 ext2_x, ext2_y, radius, feather, half_feather, extent_x, extent_y;
    } k;
};

class CpuRenderer {
public:
    explicit CpuRenderer(int flags) : flags_(flags) {}

    // --- NanoVG's renderer interface ---------------------------------------------------------
    int create_texture(int type, int w, int h, int image_flags, const unsigned char* data) {
        if (w <= 0 || h <= 0) return 0;
        Texture t;
        t.id = ++last_texture_id_;
        t.type = type;
        t.width = w;
        t.height = h;
        t.flags = image_flags;
        t.texels.assign(size_t(w) * size_t(h) * (t.alpha() ? 1 : 4), 0);
        textures_.push_back(std::move(t));
        if (data) update_texture(textures_.back().id, 0, 0, w, h, data);
        return textures_.back().id;
    }

    int delete_texture(int image) {
        auto it = std::find_if(textures_.begin(), textures_.end(), [&](const Texture& t) { return t.id == image; });
        if (it == textures_.end()) return 0;
        textures_.erase(it);
        return 1;
    }

    // `data` holds the whole image; the rectangle is copied from it.
    int update_texture(int image, int x, int y, int w, int h, const unsigned char* data) {
        Texture* t = find_texture(image);
        if (!t || !data) return 0;
        x = std::clamp(x, 0, t->width);
        y = std::clamp(y, 0, t->height);
        w = std::min(w, t->width - x);
        h = std::min(h, t->height - y);
        if (w <= 0 || h <= 0) return 1;
        const int in_bytes = t->type == NVG_TEXTURE_ALPHA ? 1 : (t->type == NVG_TEXTURE_RGB || t->type == NVG_TEXTURE_BGR) ? 3 : 4;
        for (int j = y; j < y + h; ++j) {
            const unsigned char* src = data + (size_t(j) * size_t(t->width) + size_t(x)) * size_t(in_bytes);
            if (t->alpha()) {
                std::memcpy(&t->texels[size_t(j) * size_t(t->width) + size_t(x)], src, size_t(w));
                continue;
            }
            uint8_t* dst = &t->texels[(size_t(j) * size_t(t->width) + size_t(x)) * 4];
            for (int i = 0; i < w; ++i, src += in_bytes, dst += 4) {
                switch (t->type) {
                    case NVG_TEXTURE_RGBA: std::memcpy(dst, src, 4); break;
                    case NVG_TEXTURE_RGB: dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = 255; break;
                    case NVG_TEXTURE_BGR: dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = 255; break;
                    default: dst[0] = src[2], dst[1] = src[1], dst[2] = src[0], dst[3] = src[3]; break;  // BGRA
                }
            }
        }
        return 1;
    }

    int texture_size(int image, int* w, int* h) {
        const Texture* t = find_texture(image);
        if (!t) return 0;
        *w = t->width;
        *h = t->height;
        return 1;
    }

    void viewport(float width, float height) {
        view_[0] = width;
        view_[1] = height;
    }

    void cancel() {
        calls_.clear();
        paths_.clear();
        verts_.clear();
        uniforms_.clear();
    }

    void fill(const NVGpaint* paint, NVGcompositeOperationState op, const NVGscissor* scissor, float fringe, const float* bounds,
              const NVGpath* paths, int npaths) {
        Call call{CallType::Fill};
        call.blend = blend_of(op);
        if (npaths == 1 && paths[0].convex) call.type = CallType::ConvexFill;
        std::copy(bounds, bounds + 4, call.bounds);
        copy_paths(call, paths, npaths, true);
        call.uniform_offset = int(uniforms_.size());
        if (call.type == CallType::Fill) {
            // The GL back end's first uniform block is the stencil pass's: it colours nothing.
            uniforms_.emplace_back();
        }
        uniforms_.emplace_back();
        if (!convert_paint(uniforms_.back(), paint, scissor, fringe, fringe, -1.0f)) return drop(call);
        calls_.push_back(call);
    }

    void stroke(const NVGpaint* paint, NVGcompositeOperationState op, const NVGscissor* scissor, float fringe, float stroke_width,
                const NVGpath* paths, int npaths) {
        Call call{CallType::Stroke};
        call.blend = blend_of(op);
        copy_paths(call, paths, npaths, false);
        call.uniform_offset = int(uniforms_.size());
        uniforms_.emplace_back();
        if (!convert_paint(uniforms_.back(), paint, scissor, stroke_width, fringe, -1.0f)) return drop(call);
        if (flags_ & kNvgStencilStrokes) {
            uniforms_.emplace_back();
            if (!convert_paint(uniforms_.back(), paint, scissor, stroke_width, fringe, 1.0f - 0.5f / 255.0f)) return drop(call);
        }
        calls_.push_back(call);
    }

    void triangles(const NVGpaint* paint, NVGcompositeOperationState op, const NVGscissor* scissor, const NVGvertex* verts, int nverts,
                   float fringe) {
        Call call{CallType::Triangles};
        call.blend = blend_of(op);
        call.triangle_offset = int(verts_.size());
        call.triangle_count = nverts;
        verts_.insert(verts_.end(), verts, verts + nverts);
        call.uniform_offset = int(uniforms_.size());
        uniforms_.emplace_back();
        if (!convert_paint(uniforms_.back(), paint, scissor, 1.0f, fringe, -1.0f)) return drop(call);
        uniforms_.back().type = kImageTriangles;
        calls_.push_back(call);
    }

    void flush() {
        if (pixels_ && width_ > 0 && height_ > 0 && view_[0] > 0 && view_[1] > 0) {
            scale_x_ = double(width_) / double(view_[0]);
            scale_y_ = double(height_) / double(view_[1]);
            const size_t area = size_t(width_) * size_t(height_);
            if (stencil_.size() != area) stencil_.assign(area, 0);
            for (const Call& call : calls_) {
                switch (call.type) {
                    case CallType::Fill: draw_fill(call); break;
                    case CallType::ConvexFill: draw_convex_fill(call); break;
                    case CallType::Stroke: draw_stroke(call); break;
                    case CallType::Triangles: draw_triangles(call); break;
                }
            }
        }
        cancel();
    }

    void set_target(uint32_t* pixels, int width, int height, int stride_bytes) {
        pixels_ = pixels;
        width_ = pixels ? std::max(0, width) : 0;
        height_ = pixels ? std::max(0, height) : 0;
        stride_ = stride_bytes;
        clip_ = {0, 0, width_, height_};
    }

    void set_clip(int x, int y, int width, int height) {
        clip_ = {std::clamp(x, 0, width_), std::clamp(y, 0, height_), std::clamp(x + std::max(width, 0), 0, width_),
                 std::clamp(y + std::max(height, 0), 0, height_)};
    }

private:
    Texture* find_texture(int id) {
        for (Texture& t : textures_)
            if (t.id == id) return &t;
        return nullptr;
    }

    // A call whose image is gone draws nothing (the GL back end drops it too).
    void drop(const Call& call) { uniforms_.resize(size_t(call.uniform_offset)); }

    void copy_paths(Call& call, const NVGpath* paths, int npaths, bool with_fill) {
        call.path_offset = int(paths_.size());
        call.path_count = npaths;
        for (int i = 0; i < npaths; ++i) {
            const NVGpath& p = paths[i];
            PathRange r{0, 0, 0, 0};
            if (with_fill && p.nfill > 0) {
                r.fill_offset = int(verts_.size());
                r.fill_count = p.nfill;
                verts_.insert(verts_.end(), p.fill, p.fill + p.nfill);
            }
            if (p.nstroke > 0) {
                r.stroke_offset = int(verts_.size());
                r.stroke_count = p.nstroke;
                verts_.insert(verts_.end(), p.stroke, p.stroke + p.nstroke);
            }
            paths_.push_back(r);
        }
    }

    bool convert_paint(Uniforms& f, const NVGpaint* paint, const NVGscissor* scissor, float width, float fringe, float stroke_thr) {
        f = Uniforms{};
        for (int i = 0; i < 3; ++i) {
            f.inner[i] = paint->innerColor.rgba[i] * paint->innerColor.a;
            f.outer[i] = paint->outerColor.rgba[i] * paint->outerColor.a;
        }
        f.inner[3] = paint->innerColor.a;
        f.outer[3] = paint->outerColor.a;
        if (scissor->extent[0] < -0.5f || scissor->extent[1] < -0.5f) {
            f.scissored = false;
            f.scissor_ext[0] = f.scissor_ext[1] = 1.0f;
            f.scissor_scale[0] = f.scissor_scale[1] = 1.0f;
        } else {
            f.scissored = true;
            std::copy(scissor->xform, scissor->xform + 6, f.scissor_xform);
            nvgTransformInverse(f.scissor_mat, scissor->xform);
            f.scissor_ext[0] = scissor->extent[0];
            f.scissor_ext[1] = scissor->extent[1];
            f.scissor_scale[0] = std::sqrt(scissor->xform[0] * scissor->xform[0] + scissor->xform[2] * scissor->xform[2]) / fringe;
            f.scissor_scale[1] = std::sqrt(scissor->xform[1] * scissor->xform[1] + scissor->xform[3] * scissor->xform[3]) / fringe;
        }
        f.extent[0] = paint->extent[0];
        f.extent[1] = paint->extent[1];
        f.stroke_mult = (width * 0.5f + fringe * 0.5f) / fringe;
        f.stroke_thr = stroke_thr;
        if (paint->image != 0) {
            const Texture* tex = find_texture(paint->image);
            if (!tex) return false;
            if (tex->flags & NVG_IMAGE_FLIPY) {
                float m1[6], m2[6];
                nvgTransformTranslate(m1, 0.0f, f.extent[1] * 0.5f);
                nvgTransformMultiply(m1, paint->xform);
                nvgTransformScale(m2, 1.0f, -1.0f);
                nvgTransformMultiply(m2, m1);
                nvgTransformTranslate(m1, 0.0f, -f.extent[1] * 0.5f);
                nvgTransformMultiply(m1, m2);
                nvgTransformInverse(f.paint_mat, m1);
            } else {
                nvgTransformInverse(f.paint_mat, paint->xform);
            }
            f.type = kFillImage;
            f.tex_type = tex->alpha() ? 2 : (tex->flags & NVG_IMAGE_PREMULTIPLIED) ? 0 : 1;
        } else {
            f.type = kFillGradient;
            f.radius = paint->radius;
            f.feather = paint->feather;
            nvgTransformInverse(f.paint_mat, paint->xform);
        }
        f.image = paint->image;
        return true;
    }

    // --- Drawing ------------------------------------------------------------------------------
    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels_) + ptrdiff_t(y) * stride_); }
    uint8_t* stencil_row(int y) { return stencil_.data() + size_t(y) * size_t(width_); }

    raster::FixedPoint fixed(const NVGvertex& v) const {
        return raster::to_fixed(float(double(v.x) * scale_x_), float(double(v.y) * scale_y_));
    }

    Shader make_shader(const Call& call, const Uniforms& u) {
        Shader s;
        s.u = u;
        s.blend = call.blend;
        s.edge_aa = (flags_ & kNvgAntialias) != 0;
        if (u.type == kImageTriangles) {
            s.kind = Kind::Triangles;
        } else if (u.type == kFillImage) {
            s.kind = Kind::Image;
        } else {
            bool same = true;
            for (int i = 0; i < 4; ++i) same = same && u.inner[i] == u.outer[i];
            s.kind = same ? Kind::Solid : Kind::Gradient;
        }
        if (u.image) s.texture = find_texture(u.image);
        // fpos = pixel centre / scale.
        const double ix = 1.0 / scale_x_, iy = 1.0 / scale_y_;
        const float* m = u.paint_mat;
        s.paint[0] = m[0] * ix, s.paint[1] = m[1] * ix, s.paint[2] = m[2] * iy, s.paint[3] = m[3] * iy, s.paint[4] = m[4], s.paint[5] = m[5];
        const float* n = u.scissor_mat;
        s.scissor[0] = n[0] * ix, s.scissor[1] = n[1] * ix, s.scissor[2] = n[2] * iy, s.scissor[3] = n[3] * iy, s.scissor[4] = n[4],
        s.scissor[5] = n[5];
        s.interior_alpha = s.edge_aa ? std::min(1.0f, u.stroke_mult) : 1.0f;
        switch (s.kind) {
            case Kind::Solid: set_kernels<Kind::Solid>(s); break;
            case Kind::Gradient: set_kernels<Kind::Gradient>(s); break;
            case Kind::Image: set_kernels<Kind::Image>(s); break;
            case Kind::Triangles: set_kernels<Kind::Triangles>(s); break;
        }
        Shader::Constants& k = s.k;
        k.zero = splat(0.0f), k.half = splat(0.5f), k.one = splat(1.0f), k.two = splat(2.0f);
        k.inner_r = splat(u.inner[0]), k.inner_g = splat(u.inner[1]), k.inner_b = splat(u.inner[2]), k.inner_a = splat(u.inner[3]);
        k.outer_r = splat(u.outer[0]), k.outer_g = splat(u.outer[1]), k.outer_b = splat(u.outer[2]), k.outer_a = splat(u.outer[3]);
        k.scissor_ext_x = splat(u.scissor_ext[0]), k.scissor_ext_y = splat(u.scissor_ext[1]);
        k.scissor_scale_x = splat(u.scissor_scale[0]), k.scissor_scale_y = splat(u.scissor_scale[1]);
        k.stroke_mult = splat(u.stroke_mult), k.stroke_thr = splat(u.stroke_thr), k.interior_alpha = splat(s.interior_alpha);
        k.ext2_x = splat(u.extent[0] - u.radius), k.ext2_y = splat(u.extent[1] - u.radius), k.radius = splat(u.radius);
        k.feather = splat(u.feather), k.half_feather = splat(u.feather * 0.5f);
        k.extent_x = splat(u.extent[0]), k.extent_y = splat(u.extent[1]);

        s.box = {0, 0, width_, height_};
        if (u.scissored && call.blend.source_over()) {
            // Beyond the scissor's extent plus half a fringe the mask is 0, and blending nothing
            // over a pixel leaves it as it was.
            const float* t = u.scissor_xform;
            const double ex = u.scissor_ext[0] + 0.5 / std::max(1e-6f, u.scissor_scale[0]);
            const double ey = u.scissor_ext[1] + 0.5 / std::max(1e-6f, u.scissor_scale[1]);
            double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
            for (int c = 0; c < 4; ++c) {
                const double px = (c & 1) ? ex : -ex, py = (c & 2) ? ey : -ey;
                const double lx = (t[0] * px + t[2] * py + t[4]) * scale_x_, ly = (t[1] * px + t[3] * py + t[5]) * scale_y_;
                x0 = std::min(x0, lx), x1 = std::max(x1, lx), y0 = std::min(y0, ly), y1 = std::max(y1, ly);
            }
            auto clampi = [](double v, int hi) { return int(std::clamp(v, 0.0, double(hi))); };
            // A NaN (a degenerate transform) leaves the whole target.
            if (x0 == x0 && y0 == y0 && x1 == x1 && y1 == y1)
                s.box = {clampi(std::floor(x0) - 1, width_), clampi(std::floor(y0) - 1, height_), clampi(std::ceil(x1) + 1, width_),
                         clampi(std::ceil(y1) + 1, height_)};
        }
        // Spans are clipped to the box: outside the clip nothing is touched, inside nothing changes.
        s.box = {std::max(s.box.x0, clip_.x0), std::max(s.box.y0, clip_.y0), std::min(s.box.x1, clip_.x1),
                 std::min(s.box.y1, clip_.y1)};
        return s;
    }

    // The attributes vary over the triangle as given; a sliver whose corners lie on one line
    // until snapping parts them takes its slopes from the snapped corners, as the rasterizer sees
    // it, so its pixels get values from the range its corners span.
    Plane plane(const NVGvertex& a, const NVGvertex& b, const NVGvertex& c, raster::FixedPoint fa, raster::FixedPoint fb,
                raster::FixedPoint fc) const {
        const double ax = a.x * scale_x_, ay = a.y * scale_y_;
        double bx = b.x * scale_x_ - ax, by = b.y * scale_y_ - ay;
        double cx = c.x * scale_x_ - ax, cy = c.y * scale_y_ - ay;
        double det = bx * cy - cx * by;
        if (std::abs(det) <= 1e-6 * (std::abs(bx * cy) + std::abs(cx * by))) {
            constexpr double kUnit = 1.0 / double(raster::kOne);
            bx = double(fb.x - fa.x) * kUnit, by = double(fb.y - fa.y) * kUnit;
            cx = double(fc.x - fa.x) * kUnit, cy = double(fc.y - fa.y) * kUnit;
            det = bx * cy - cx * by;
        }
        Plane p{};
        if (det == 0.0) {
            p.u = a.u, p.v = a.v;
            return p;
        }
        const double id = 1.0 / det;
        const double bu = b.u - a.u, cu = c.u - a.u, bv = b.v - a.v, cv = c.v - a.v;
        p.du_dx = (bu * cy - cu * by) * id;
        p.du_dy = (cu * bx - bu * cx) * id;
        p.dv_dx = (bv * cy - cv * by) * id;
        p.dv_dy = (cv * bx - bv * cx) * id;
        p.u = a.u - p.du_dx * ax - p.du_dy * ay;
        p.v = a.v - p.dv_dx * ax - p.dv_dy * ay;
        return p;
    }

    // Calls f(a, b, c, fa, fb, fc) for each triangle of a strip (vertices and their snapped
    // positions), in GL's vertex order (which sets the facing), skipping the back-facing ones as
    // the GL back end's culling does.
    template <class F>
    void strip(int offset, int count, F&& f) {
        if (count < 3) return;
        strip_fixed_.resize(size_t(count));
        for (int k = 0; k < count; ++k) strip_fixed_[size_t(k)] = fixed(verts_[size_t(offset + k)]);
        const NVGvertex* v = &verts_[size_t(offset)];
        const raster::FixedPoint* p = strip_fixed_.data();
        for (int i = 0; i + 2 < count; ++i) {
            if (i & 1) {
                if (raster::twice_area(p[i + 1], p[i], p[i + 2]) < 0) f(v[i + 1], v[i], v[i + 2], p[i + 1], p[i], p[i + 2]);
            } else {
                if (raster::twice_area(p[i], p[i + 1], p[i + 2]) < 0) f(v[i], v[i + 1], v[i + 2], p[i], p[i + 1], p[i + 2]);
            }
        }
    }
    template <class F>
    void front_face(const NVGvertex& a, const NVGvertex& b, const NVGvertex& c, F&& f) {
        const raster::FixedPoint fa = fixed(a), fb = fixed(b), fc = fixed(c);
        if (raster::twice_area(fa, fb, fc) < 0) f(a, b, c, fa, fb, fc);
    }

    // Rasterizes a triangle and shades its spans; most of a fringe's slivers cover no pixel
    // centre and cost no more than the test.
    void draw_triangle(const Shader& s, const NVGvertex& a, const NVGvertex& b, const NVGvertex& c, raster::FixedPoint fa,
                       raster::FixedPoint fb, raster::FixedPoint fc, StencilTest test) {
        if (!raster::may_cover_a_centre(fa, fb, fc, s.box)) return;
        const Plane p = plane(a, b, c, fa, fb, fc);
        if (!s.edge_aa && s.kind != Kind::Triangles) {
            raster::triangle(fa, fb, fc, s.box, [&](int y, int x0, int x1) { shade(s, y, x0, x1, &p, test); });
            return;
        }
        // Every span takes the stroke mask (or the texture): straight to the shading loop.
        const Shader::Kernel kernel = s.kernels[1][int(test)];
        raster::triangle(fa, fb, fc, s.box, [&](int y, int x0, int x1) { (this->*kernel)(s, y, x0, x1, &p); });
    }

    void draw_fill(const Call& call) {
        const Shader s = make_shader(call, uniforms_[size_t(call.uniform_offset + 1)]);
        if (s.box.empty()) return;
        // Stencil: the winding of all outlines together.
        scanner_.clear();
        for (int i = 0; i < call.path_count; ++i) {
            const PathRange& r = paths_[size_t(call.path_offset + i)];
            add_outline(r.fill_offset, r.fill_count);
        }
        spans_.clear();
        scanner_.scan(s.box, [&](int y, int x0, int x1) {
            spans_.push_back({y, x0, x1, 0});
            std::memset(stencil_row(y) + x0, 1, size_t(x1 - x0));
        });
        // Fringes outside the filled area.
        if (flags_ & kNvgAntialias) {
            for (int i = 0; i < call.path_count; ++i) {
                const PathRange& r = paths_[size_t(call.path_offset + i)];
                strip(r.stroke_offset, r.stroke_count, [&](auto& a, auto& b, auto& c, auto fa, auto fb, auto fc) {
                    draw_triangle(s, a, b, c, fa, fb, fc, StencilTest::Clear);
                });
            }
        }
        // Cover: the bounds' quad where the stencil is set; the stencil is cleared behind it.
        const raster::ClipBox cover{
            int(std::clamp<int64_t>(raster::first_centre_at_or_after(raster::to_fixed(float(call.bounds[0] * scale_x_), 0).x), s.box.x0, s.box.x1)),
            int(std::clamp<int64_t>(raster::first_row_below(raster::to_fixed(0, float(call.bounds[1] * scale_y_)).y), s.box.y0, s.box.y1)),
            int(std::clamp<int64_t>(raster::first_centre_at_or_after(raster::to_fixed(float(call.bounds[2] * scale_x_), 0).x), s.box.x0, s.box.x1)),
            int(std::clamp<int64_t>(raster::first_row_below(raster::to_fixed(0, float(call.bounds[3] * scale_y_)).y), s.box.y0, s.box.y1))};
        for (const Span& sp : spans_) {
            std::memset(stencil_row(sp.y) + sp.x0, 0, size_t(sp.x1 - sp.x0));
            if (sp.y < cover.y0 || sp.y >= cover.y1) continue;
            const int x0 = std::max(sp.x0, cover.x0), x1 = std::min(sp.x1, cover.x1);
            if (x0 < x1) shade(s, sp.y, x0, x1, nullptr, StencilTest::None);
        }
    }

    void draw_convex_fill(const Call& call) {
        const Shader s = make_shader(call, uniforms_[size_t(call.uniform_offset)]);
        if (s.box.empty()) return;
        for (int i = 0; i < call.path_count; ++i) {
            const PathRange& r = paths_[size_t(call.path_offset + i)];
            if (r.fill_count >= 3) draw_fan(s, r.fill_offset, r.fill_count);
            strip(r.stroke_offset, r.stroke_count, [&](auto& a, auto& b, auto& c, auto fa, auto fb, auto fc) {
                draw_triangle(s, a, b, c, fa, fb, fc, StencilTest::None);
            });
        }
    }

    // A triangle fan drawn without the stencil, its back faces culled. Where the outline turns
    // once around (a convex outline, as NanoVG marks them) the fan covers it exactly once and is
    // swept as one polygon; else (a star NanoVG took for convex) its triangles are drawn one by
    // one, overlaps blended twice as GL blends them.
    void draw_fan(const Shader& s, int offset, int count) {
        fixed_.clear();
        for (int k = 0; k < count; ++k) fixed_.push_back(fixed(verts_[size_t(offset + k)]));
        // A back-facing sliver (snapping can turn a near-straight run) that covers no pixel centre
        // culls nothing.
        bool once = true;
        for (int k = 1; k + 1 < count && once; ++k) {
            const raster::FixedPoint a = fixed_[0], b = fixed_[size_t(k)], c = fixed_[size_t(k + 1)];
            once = raster::twice_area(a, b, c) <= 0 || !raster::may_cover_a_centre(a, b, c, s.box);
        }
        // Turning once around, the edges' vertical direction changes sign twice.
        int changes = 0, last = 0;
        for (int k = 0; k < count && once; ++k) {
            const int64_t dy = fixed_[size_t(k + 1 == count ? 0 : k + 1)].y - fixed_[size_t(k)].y;
            const int sign = dy > 0 ? 1 : dy < 0 ? -1 : 0;
            if (sign != 0 && last != 0 && sign != last) ++changes;
            if (sign != 0) last = sign;
        }
        // The closing change between the last and the first edge with a direction.
        for (int k = 0; k < count && once; ++k) {
            const int64_t dy = fixed_[size_t(k + 1 == count ? 0 : k + 1)].y - fixed_[size_t(k)].y;
            if (dy != 0) {
                if ((dy > 0 ? 1 : -1) != last) ++changes;
                break;
            }
        }
        if (once && changes <= 2) {
            raster::monotone_polygon(fixed_.data(), count, s.box, [&](int y, int x0, int x1) { shade(s, y, x0, x1, nullptr, StencilTest::None); });
            return;
        }
        for (int k = 1; k + 1 < count; ++k) {
            const raster::FixedPoint a = fixed_[0], b = fixed_[size_t(k)], c = fixed_[size_t(k + 1)];
            if (raster::twice_area(a, b, c) >= 0 || !raster::may_cover_a_centre(a, b, c, s.box)) continue;
            raster::triangle(a, b, c, s.box, [&](int y, int x0, int x1) { shade(s, y, x0, x1, nullptr, StencilTest::None); });
        }
    }

    void draw_stroke(const Call& call) {
        if (!(flags_ & kNvgStencilStrokes)) {
            const Shader s = make_shader(call, uniforms_[size_t(call.uniform_offset)]);
            if (s.box.empty()) return;
            for (int i = 0; i < call.path_count; ++i) {
                const PathRange& r = paths_[size_t(call.path_offset + i)];
                strip(r.stroke_offset, r.stroke_count, [&](auto& a, auto& b, auto& c, auto fa, auto fb, auto fc) {
                    draw_triangle(s, a, b, c, fa, fb, fc, StencilTest::None);
                });
            }
            return;
        }
        const Shader aa = make_shader(call, uniforms_[size_t(call.uniform_offset)]);
        const Shader base = make_shader(call, uniforms_[size_t(call.uniform_offset + 1)]);
        if (aa.box.empty()) return;
        // Rasterize once; the three passes replay the spans.
        spans_.clear();
        planes_.clear();
        for (int i = 0; i < call.path_count; ++i) {
            const PathRange& r = paths_[size_t(call.path_offset + i)];
            strip(r.stroke_offset, r.stroke_count, [&](auto& a, auto& b, auto& c, auto fa, auto fb, auto fc) {
                if (!raster::may_cover_a_centre(fa, fb, fc, aa.box)) return;
                const int index = int(planes_.size());
                planes_.push_back(plane(a, b, c, fa, fb, fc));
                raster::triangle(fa, fb, fc, aa.box, [&](int y, int x0, int x1) { spans_.push_back({y, x0, x1, index}); });
            });
        }
        // The stroke's body, once per pixel; then its antialiased edges where the body is not.
        auto pass = [&](const Shader& s, StencilTest test) {
            const Shader::Kernel kernel = s.kernels[s.edge_aa][int(test)];
            for (const Span& sp : spans_) (this->*kernel)(s, sp.y, sp.x0, sp.x1, &planes_[size_t(sp.plane)]);
        };
        pass(base, StencilTest::ClearThenMark);
        pass(aa, StencilTest::Clear);
        for (const Span& sp : spans_) std::memset(stencil_row(sp.y) + sp.x0, 0, size_t(sp.x1 - sp.x0));
    }

    void draw_triangles(const Call& call) {
        const Shader s = make_shader(call, uniforms_[size_t(call.uniform_offset)]);
        if (s.box.empty()) return;
        for (int i = 0; i + 2 < call.triangle_count; i += 3) {
            const NVGvertex* v = &verts_[size_t(call.triangle_offset + i)];
            front_face(v[0], v[1], v[2], [&](auto& a, auto& b, auto& c, auto fa, auto fb, auto fc) {
                draw_triangle(s, a, b, c, fa, fb, fc, StencilTest::None);
            });
        }
    }

    void add_outline(int offset, int count) {
        if (count < 3) return;
        fixed_.clear();
        for (int k = 0; k < count; ++k) fixed_.push_back(fixed(verts_[size_t(offset + k)]));
        scanner_.add_outline(fixed_.data(), count);
    }

    // --- Shading ------------------------------------------------------------------------------
    float scissor_at(const Shader& s, float X, float Y) const {
        if (!s.u.scissored) return 1.0f;
        const float px = float(s.scissor[0] * X + s.scissor[2] * Y + s.scissor[4]);
        const float py = float(s.scissor[1] * X + s.scissor[3] * Y + s.scissor[5]);
        const float sx = 0.5f - (std::abs(px) - s.u.scissor_ext[0]) * s.u.scissor_scale[0];
        const float sy = 0.5f - (std::abs(py) - s.u.scissor_ext[1]) * s.u.scissor_scale[1];
        return std::clamp(sx, 0.0f, 1.0f) * std::clamp(sy, 0.0f, 1.0f);
    }

    void shade(const Shader& s, int y, int x0, int x1, const Plane* p, StencilTest test) {
        const bool plane_alpha = p && s.edge_aa && s.kind != Kind::Triangles;
        float flat[4];
        if (!plane_alpha && test == StencilTest::None && s.blend.source_over() && flat_paint(s, y, x0, x1, flat)) {
            // One colour all along: only the pixels the scissor's soft edge crosses need the shader.
            const float Y = float(y) + 0.5f;
            int a = x0;
            while (a < x1 && a < x0 + 8 && scissor_at(s, float(a) + 0.5f, Y) < 1.0f) ++a;
            const Shader::Kernel kernel = s.kernels[0][0];
            if (a == x0 + 8 && a < x1) return (this->*kernel)(s, y, x0, x1, nullptr);
            int b = x1;
            while (b > a && scissor_at(s, float(b) - 0.5f, Y) < 1.0f) --b;
            if (a > x0) (this->*kernel)(s, y, x0, a, nullptr);
            if (b > a) solid_span(flat, row(y) + a, b - a);
            if (x1 > b) (this->*kernel)(s, y, b, x1, nullptr);
            return;
        }
        // The kernel loaded first, as elsewhere: called through the array element directly, GCC 12's
        // bounds check at -O0 reads an uninitialised copy of the index.
        const Shader::Kernel kernel = s.kernels[plane_alpha][int(test)];
        (this->*kernel)(s, y, x0, x1, p);
    }

    // Whether the paint has one colour (premultiplied, `out`) all along a run of a row: a solid
    // colour, or a gradient whose distance field does not change along it (a vertical linear
    // gradient, where the shader's distance depends on the paint's y alone).
    bool flat_paint(const Shader& s, int y, int x0, int x1, float out[4]) const {
        const Uniforms& u = s.u;
        if (s.kind == Kind::Solid) {
            for (int i = 0; i < 4; ++i) out[i] = u.inner[i] * s.interior_alpha;
            return true;
        }
        if (s.kind != Kind::Gradient) return false;
        // The paint's y moves less than 1/1000 of a unit along the run (a gradient line a hair
        // off vertical), which shifts the colour by far less than one step of 255.
        const double run = double(x1 - x0);
        if (std::abs(s.paint[1]) * run > 1e-3) return false;
        const double Y = double(y) + 0.5;
        auto pt_x = [&](double X) { return float(s.paint[0] * X + s.paint[2] * Y + s.paint[4]); };
        const float py = float(s.paint[1] * ((x0 + x1) * 0.5) + s.paint[3] * Y + s.paint[5]);
        const float dy = std::abs(py) - (u.extent[1] - u.radius);
        // sdroundrect takes dy alone where dx <= min(dy, 0); dx is convex along the run, so its
        // ends bound it.
        const float limit = std::min(dy, 0.0f);
        for (double X : {double(x0) + 0.5, double(x1) - 0.5})
            if (std::abs(pt_x(X)) - (u.extent[0] - u.radius) > limit) return false;
        const float d = std::clamp((dy - u.radius + u.feather * 0.5f) / u.feather, 0.0f, 1.0f);
        for (int i = 0; i < 4; ++i) out[i] = (u.inner[i] * (1.0f - d) + u.outer[i] * d) * s.interior_alpha;
        return true;
    }

    template <Kind K>
    static void set_kernels(Shader& s) {
        s.kernels[0][0] = &CpuRenderer::shade_lanes<K, false, StencilTest::None>;
        s.kernels[0][1] = &CpuRenderer::shade_lanes<K, false, StencilTest::Clear>;
        s.kernels[0][2] = &CpuRenderer::shade_lanes<K, false, StencilTest::ClearThenMark>;
        // Triangles have no stroke mask.
        constexpr bool kMask = K != Kind::Triangles;
        s.kernels[1][0] = &CpuRenderer::shade_lanes<K, kMask, StencilTest::None>;
        s.kernels[1][1] = &CpuRenderer::shade_lanes<K, kMask, StencilTest::Clear>;
        s.kernels[1][2] = &CpuRenderer::shade_lanes<K, kMask, StencilTest::ClearThenMark>;
    }

    // A constant premultiplied colour over a run of pixels.
    static void solid_span(const float colour[4], uint32_t* dst, int n) {
        int c[4];
        for (int i = 0; i < 4; ++i) c[i] = int(std::lrint(std::clamp(colour[i], 0.0f, 1.0f) * 255.0f));
        for (int i = 0; i < 3; ++i) c[i] = std::min(c[i], c[3]);
        const uint32_t color = uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
        const uint32_t inv = 255u - uint32_t(c[3]);
        if (inv == 255) return;
        if (inv == 0) {
            std::fill(dst, dst + n, color);
            return;
        }
        for (int i = 0; i < n; ++i) {
            const uint32_t d = dst[i];
            uint32_t rb = (d & 0x00ff00ffu) * inv + 0x00800080u;
            rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
            uint32_t ag = ((d >> 8) & 0x00ff00ffu) * inv + 0x00800080u;
            ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
            dst[i] = color + rb + ag;
        }
    }

    // Bilinear (or nearest) texture fetches for the first `n` lanes, clamping or repeating at the
    // edges, as GL samples; colours in 0..1. An alpha texture reads as its value in every channel
    // (a luminance texture seen through texType 2).
    static void sample(const Texture& t, F4 s, F4 v, int n, F4& r, F4& g, F4& b, F4& a) {
        const bool nearest = (t.flags & NVG_IMAGE_NEAREST) != 0;
        const bool repeat_x = (t.flags & NVG_IMAGE_REPEATX) != 0, repeat_y = (t.flags & NVG_IMAGE_REPEATY) != 0;
        F4 fx = s * splat(float(t.width)), fy = v * splat(float(t.height));
        if (!nearest) fx -= splat(0.5f), fy -= splat(0.5f);
        // Far-off or NaN coordinates land on the edge (max takes the bound for a NaN).
        const F4 far = splat(4194304.0f);
        fx = vmin(vmax(fx, -far), far);
        fy = vmin(vmax(fy, -far), far);
        const I4 tx = (I4)_mm_cvttps_epi32(fx), ty = (I4)_mm_cvttps_epi32(fy);
        // Floor: one less where truncation went up (a mask lane is -1).
        const I4 ix = tx + less(fx, to_float(tx)), iy = ty + less(fy, to_float(ty));
        const F4 ax = nearest ? splat(0.0f) : fx - to_float(ix), ay = nearest ? splat(0.0f) : fy - to_float(iy);
        auto wrap = [](int i, int size, bool repeat) {
            if (repeat) {
                i %= size;
                return i < 0 ? i + size : i;
            }
            return i < 0 ? 0 : i >= size ? size - 1 : i;
        };
        float out[4][4] = {};
        for (int l = 0; l < n; ++l) {
            const int x0 = wrap(ix[l], t.width, repeat_x), x1 = wrap(ix[l] + 1, t.width, repeat_x);
            const int y0 = wrap(iy[l], t.height, repeat_y), y1 = wrap(iy[l] + 1, t.height, repeat_y);
            const float wx = ax[l], wy = ay[l];
            const float w00 = (1 - wx) * (1 - wy), w10 = wx * (1 - wy), w01 = (1 - wx) * wy, w11 = wx * wy;
            const size_t r0 = size_t(y0) * size_t(t.width), r1 = size_t(y1) * size_t(t.width);
            if (t.alpha()) {
                const uint8_t* p = t.texels.data();
                out[0][l] = (p[r0 + size_t(x0)] * w00 + p[r0 + size_t(x1)] * w10 + p[r1 + size_t(x0)] * w01 + p[r1 + size_t(x1)] * w11);
            } else {
                const uint8_t* p00 = &t.texels[(r0 + size_t(x0)) * 4];
                const uint8_t* p10 = &t.texels[(r0 + size_t(x1)) * 4];
                const uint8_t* p01 = &t.texels[(r1 + size_t(x0)) * 4];
                const uint8_t* p11 = &t.texels[(r1 + size_t(x1)) * 4];
                for (int c = 0; c < 4; ++c) out[c][l] = p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11;
            }
        }
        const F4 k = splat(1.0f / 255.0f);
        F4 o[4];
        std::memcpy(o, out, sizeof o);
        if (t.alpha()) {
            r = g = b = a = o[0] * k;
        } else {
            r = o[0] * k, g = o[1] * k, b = o[2] * k, a = o[3] * k;
        }
    }

    // A run of an alpha texture read one texel further per pixel along a row, as text is: each
    // pixel's bilinear sample weighs the same four neighbours the same way, so the run reads whole
    // texel rows.
    struct AlphaRow {
        const uint8_t* texels = nullptr;  // null: sample pixel by pixel
        ptrdiff_t next_row = 0;
        float w00 = 1, w10 = 0, w01 = 0, w11 = 0;
        int length = 0;
        // Pixels i..i+3 of the run (past its end: anything).
        F4 at(int i) const {
            const uint8_t* p = texels + i;
            auto load = [&](const uint8_t* q) {
                uint8_t b[4] = {0, 0, 0, 0};
                std::memcpy(b, q, size_t(std::min(4, length + 1 - i)));
                return F4{float(b[0]), float(b[1]), float(b[2]), float(b[3])};
            };
            F4 v = load(p) * splat(w00);
            if (w10 != 0.0f) v += load(p + 1) * splat(w10);
            if (w01 != 0.0f) v += load(p + next_row) * splat(w01);
            if (w11 != 0.0f) v += load(p + next_row + 1) * splat(w11);
            return v * splat(1.0f / 255.0f);
        }
    };
    static AlphaRow alpha_row(const Texture* t, const Plane& p, double X0, double Y, int length) {
        AlphaRow row;
        if (!t || !t->alpha() || (t->flags & (NVG_IMAGE_NEAREST | NVG_IMAGE_REPEATX | NVG_IMAGE_REPEATY))) return row;
        const double w = t->width, h = t->height;
        if (std::abs(p.du_dx * w - 1.0) > 1e-9 || std::abs(p.dv_dx * h) > 1e-9) return row;
        const double fx = (p.u + p.du_dx * X0 + p.du_dy * Y) * w - 0.5, fy = (p.v + p.dv_dx * X0 + p.dv_dy * Y) * h - 0.5;
        if (!(fx >= 0.0 && fy >= 0.0 && fx + length + 1 < w && fy + 1 < h)) return row;
        const int ix = int(fx), iy = int(fy);
        // Within a thousandth of a texel the sample is the texel itself.
        float ax = float(fx - ix), ay = float(fy - iy);
        if (ax < 1e-3f) ax = 0.0f;
        if (ay < 1e-3f) ay = 0.0f;
        row.texels = &t->texels[size_t(iy) * size_t(t->width) + size_t(ix)];
        row.next_row = t->width;
        row.w00 = (1 - ax) * (1 - ay), row.w10 = ax * (1 - ay), row.w01 = (1 - ax) * ay, row.w11 = ax * ay;
        row.length = length;
        return row;
    }

    template <Kind K, bool kPlaneAlpha, StencilTest kTest>
    void shade_lanes(const Shader& s, int y, int x0, int x1, const Plane* p) {
        const Uniforms& u = s.u;
        const Shader::Constants& k = s.k;
        uint32_t* dst_row = row(y);
        uint8_t* st_row = kTest == StencilTest::None ? nullptr : stencil_row(y);
        const double X0 = double(x0) + 0.5, Y = double(y) + 0.5;
        const F4 lane{0.0f, 1.0f, 2.0f, 3.0f};

        // Each input over the first four pixels, stepped four pixels at a time.
        F4 sc_x{}, sc_y{}, sc_step_x{}, sc_step_y{};
        const bool scissored = u.scissored;
        if (scissored) {
            sc_x = splat(float(s.scissor[0] * X0 + s.scissor[2] * Y + s.scissor[4])) + splat(float(s.scissor[0])) * lane;
            sc_y = splat(float(s.scissor[1] * X0 + s.scissor[3] * Y + s.scissor[5])) + splat(float(s.scissor[1])) * lane;
            sc_step_x = splat(float(s.scissor[0] * 4)), sc_step_y = splat(float(s.scissor[1] * 4));
        }
        F4 pt_x{}, pt_y{}, pt_step_x{}, pt_step_y{};
        if constexpr (K == Kind::Gradient || K == Kind::Image) {
            pt_x = splat(float(s.paint[0] * X0 + s.paint[2] * Y + s.paint[4])) + splat(float(s.paint[0])) * lane;
            pt_y = splat(float(s.paint[1] * X0 + s.paint[3] * Y + s.paint[5])) + splat(float(s.paint[1])) * lane;
            pt_step_x = splat(float(s.paint[0] * 4)), pt_step_y = splat(float(s.paint[1] * 4));
        }
        F4 tu{}, tv{}, tu_step{}, tv_step{};
        if (kPlaneAlpha || K == Kind::Triangles) {
            tu = splat(float(p->u + p->du_dx * X0 + p->du_dy * Y)) + splat(float(p->du_dx)) * lane;
            tv = splat(float(p->v + p->dv_dx * X0 + p->dv_dy * Y)) + splat(float(p->dv_dx)) * lane;
            tu_step = splat(float(p->du_dx * 4)), tv_step = splat(float(p->dv_dx * 4));
        }

        AlphaRow glyph_row;
        if constexpr (K == Kind::Triangles) glyph_row = alpha_row(s.texture, *p, X0, Y, x1 - x0);

        for (int x = x0; x < x1; x += 4) {
            const int n = std::min(4, x1 - x);
            I4 keep = less(lane, splat(float(n)));

            // Scissor mask.
            F4 cover = k.one;
            if (scissored) {
                const F4 sx = k.half - (vabs(sc_x) - k.scissor_ext_x) * k.scissor_scale_x;
                const F4 sy = k.half - (vabs(sc_y) - k.scissor_ext_y) * k.scissor_scale_y;
                cover = clamp01(sx) * clamp01(sy);
                sc_x += sc_step_x, sc_y += sc_step_y;
            }
            // Stroke mask, and the pixels the shader discards under the threshold.
            F4 stroke_alpha = k.interior_alpha;
            if constexpr (kPlaneAlpha) {
                stroke_alpha = vmin(k.one, (k.one - vabs(tu * k.two - k.one)) * k.stroke_mult) * vmin(k.one, tv);
                keep &= ~less(stroke_alpha, k.stroke_thr);
            }
            if constexpr (kTest != StencilTest::None) {
                uint32_t bytes = 0x01010101u;
                if (n == 4)
                    std::memcpy(&bytes, st_row + x, 4);
                else
                    for (int l = 0; l < n; ++l) bytes = (bytes & ~(0xffu << (8 * l))) | uint32_t(st_row[x + l]) << (8 * l);
                const __m128i zero = _mm_setzero_si128();
                const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes)), zero), zero);
                keep &= (I4)_mm_cmpeq_epi32(wide, zero);
            }
            F4 r, g, b, a;
            if (_mm_movemask_ps((__m128)keep)) {
                if constexpr (K == Kind::Solid) {
                    const F4 f = cover * stroke_alpha;
                    r = k.inner_r * f, g = k.inner_g * f, b = k.inner_b * f, a = k.inner_a * f;
                } else if constexpr (K == Kind::Gradient) {
                    // sdroundrect(pt, extent, radius)
                    const F4 dx = vabs(pt_x) - k.ext2_x, dy = vabs(pt_y) - k.ext2_y;
                    const F4 mx = vmax(dx, k.zero), my = vmax(dy, k.zero);
                    const F4 sd = vmin(vmax(dx, dy), k.zero) + _mm_sqrt_ps(mx * mx + my * my) - k.radius;
                    const F4 d = clamp01((sd + k.half_feather) / k.feather);
                    const F4 e = k.one - d;
                    const F4 f = stroke_alpha * cover;
                    r = (k.inner_r * e + k.outer_r * d) * f;
                    g = (k.inner_g * e + k.outer_g * d) * f;
                    b = (k.inner_b * e + k.outer_b * d) * f;
                    a = (k.inner_a * e + k.outer_a * d) * f;
                } else {
                    F4 sx, sy;
                    if constexpr (K == Kind::Image) {
                        sx = pt_x / k.extent_x, sy = pt_y / k.extent_y;
                    } else {
                        sx = tu, sy = tv;
                    }
                    if (glyph_row.texels) {
                        r = g = b = a = glyph_row.at(x - x0);
                    } else if (s.texture) {
                        sample(*s.texture, sx, sy, n, r, g, b, a);
                    } else {
                        r = g = b = a = k.zero;
                    }
                    if (u.tex_type == 1) r *= a, g *= a, b *= a;
                    if constexpr (K == Kind::Image) {
                        const F4 f = stroke_alpha * cover;
                        r = r * k.inner_r * f, g = g * k.inner_g * f, b = b * k.inner_b * f, a = a * k.inner_a * f;
                    } else {
                        r = r * cover * k.inner_r, g = g * cover * k.inner_g, b = b * cover * k.inner_b, a = a * cover * k.inner_a;
                    }
                }
                uint32_t* dst = dst_row + x;
                blend(s.blend, dst, n, x + 4 <= width_, keep, r, g, b, a);
                if constexpr (kTest == StencilTest::ClearThenMark) {
                    for (int l = 0; l < n; ++l)
                        if (keep[l]) st_row[x + l] = 1;
                }
            }
            if constexpr (K == Kind::Gradient || K == Kind::Image) pt_x += pt_step_x, pt_y += pt_step_y;
            if (kPlaneAlpha || K == Kind::Triangles) tu += tu_step, tv += tv_step;
        }
    }

    // Writes the colour into the lanes kept, as an 8-bit GL framebuffer blends: the colour is
    // clamped and rounded to 8 bits first.
    // `whole`: the four pixels from `dst` on are in the row (the lanes past the run are not kept
    // and are written back as they were).
    [[gnu::always_inline]] static void blend(const Blend& mode, uint32_t* dst, int n, bool whole, I4 keep, F4 r, F4 g, F4 b, F4 a) {
        U4 d;
        uint32_t part[4] = {0, 0, 0, 0};
        if (whole) {
            std::memcpy(&d, dst, 16);
        } else {
            for (int l = 0; l < n; ++l) part[l] = dst[l];
            std::memcpy(&d, part, 16);
        }
        const F4 k255 = splat(255.0f);
        const F4 sr = to_float(to_int(clamp01(r) * k255)), sg = to_float(to_int(clamp01(g) * k255));
        const F4 sb = to_float(to_int(clamp01(b) * k255)), sa = to_float(to_int(clamp01(a) * k255));
        const F4 dr = to_float((I4)((d >> 16) & 255u)), dg = to_float((I4)((d >> 8) & 255u));
        const F4 db = to_float((I4)(d & 255u)), da = to_float((I4)(d >> 24));
        F4 orr, og, ob, oa;
        if (mode.source_over()) {
            const F4 inv = (k255 - sa) * splat(1.0f / 255.0f);
            orr = sr + dr * inv, og = sg + dg * inv, ob = sb + db * inv, oa = sa + da * inv;
        } else {
            const F4 src[4] = {sr, sg, sb, sa}, dstc[4] = {dr, dg, db, da};
            F4 out[4];
            for (int c = 0; c < 4; ++c) {
                const int sf = c < 3 ? mode.src_rgb : mode.src_alpha, df = c < 3 ? mode.dst_rgb : mode.dst_alpha;
                out[c] = src[c] * factor(sf, c, src, dstc) + dstc[c] * factor(df, c, src, dstc);
            }
            orr = out[0], og = out[1], ob = out[2], oa = out[3];
        }
        const I4 o = to_int(vmin(orr, k255)) << 16 | to_int(vmin(og, k255)) << 8 | to_int(vmin(ob, k255)) |
                     to_int(vmin(oa, k255)) << 24;
        const U4 result = (U4)select(keep, o, (I4)d);
        if (whole) {
            std::memcpy(dst, &result, 16);
        } else {
            std::memcpy(part, &result, 16);
            for (int l = 0; l < n; ++l) dst[l] = part[l];
        }
    }

    // A GL blend factor for channel `c`, on colours in 0..255.
    static F4 factor(int f, int c, const F4* s, const F4* d) {
        const F4 one = splat(1.0f), k = splat(1.0f / 255.0f);
        switch (f) {
            case NVG_ZERO: return splat(0.0f);
            case NVG_ONE: return one;
            case NVG_SRC_COLOR: return s[c] * k;
            case NVG_ONE_MINUS_SRC_COLOR: return one - s[c] * k;
            case NVG_DST_COLOR: return d[c] * k;
            case NVG_ONE_MINUS_DST_COLOR: return one - d[c] * k;
            case NVG_SRC_ALPHA: return s[3] * k;
            case NVG_ONE_MINUS_SRC_ALPHA: return one - s[3] * k;
            case NVG_DST_ALPHA: return d[3] * k;
            case NVG_ONE_MINUS_DST_ALPHA: return one - d[3] * k;
            case NVG_SRC_ALPHA_SATURATE: return c == 3 ? one : vmin(s[3] * k, one - d[3] * k);
        }
        return one;
    }

    struct Span {
        int y, x0, x1, plane;
    };

    int flags_ = 0;
    std::vector<Texture> textures_;
    int last_texture_id_ = 0;
    float view_[2] = {1.0f, 1.0f};
    double scale_x_ = 1.0, scale_y_ = 1.0;

    uint32_t* pixels_ = nullptr;
    int width_ = 0, height_ = 0;
    raster::ClipBox clip_{0, 0, 0, 0};
    ptrdiff_t stride_ = 0;
    std::vector<uint8_t> stencil_;

    std::vector<Call> calls_;
    std::vector<PathRange> paths_;
    std::vector<NVGvertex> verts_;
    std::vector<Uniforms> uniforms_;

    raster::PolygonScanner scanner_;
    std::vector<raster::FixedPoint> fixed_;
    std::vector<raster::FixedPoint> strip_fixed_;
    std::vector<Span> spans_;
    std::vector<Plane> planes_;
};

CpuRenderer* self(void* p) { return static_cast<CpuRenderer*>(p); }

}  // namespace

NVGcontext* cpu_nvg_create(int flags) {
    NVGparams params{};
    params.userPtr = new CpuRenderer(flags);
    params.edgeAntiAlias = (flags & kNvgAntialias) ? 1 : 0;
    params.renderCreate = [](void*, void*) { return 1; };
    params.renderCreateTexture = [](void* p, int type, int w, int h, int flags, const unsigned char* data) {
        return self(p)->create_texture(type, w, h, flags, data);
    };
    params.renderDeleteTexture = [](void* p, int image) { return self(p)->delete_texture(image); };
    params.renderUpdateTexture = [](void* p, int image, int x, int y, int w, int h, const unsigned char* data) {
        return self(p)->update_texture(image, x, y, w, h, data);
    };
    params.renderGetTextureSize = [](void* p, int image, int* w, int* h) { return self(p)->texture_size(image, w, h); };
    params.renderViewport = [](void* p, float w, float h, float) { self(p)->viewport(w, h); };
    params.renderCancel = [](void* p) { self(p)->cancel(); };
    params.renderFlush = [](void* p) { self(p)->flush(); };
    params.renderFill = [](void* p, NVGpaint* paint, NVGcompositeOperationState op, NVGscissor* scissor, float fringe,
                           const float* bounds, const NVGpath* paths, int npaths) {
        self(p)->fill(paint, op, scissor, fringe, bounds, paths, npaths);
    };
    params.renderStroke = [](void* p, NVGpaint* paint, NVGcompositeOperationState op, NVGscissor* scissor, float fringe, float width,
                             const NVGpath* paths, int npaths) { self(p)->stroke(paint, op, scissor, fringe, width, paths, npaths); };
    params.renderTriangles = [](void* p, NVGpaint* paint, NVGcompositeOperationState op, NVGscissor* scissor, const NVGvertex* verts,
                                int nverts, float fringe) { self(p)->triangles(paint, op, scissor, verts, nverts, fringe); };
    // NanoVG deletes the renderer with the context (also when creating the context fails).
    params.renderDelete = [](void* p) { delete self(p); };
    NVGcontext* vg = nvgCreateInternal(&params, nullptr);
    if (!vg) return nullptr;
    register_fonts(vg);
    return vg;
}

void cpu_nvg_delete(NVGcontext* vg) {
    if (vg) nvgDeleteInternal(vg);
}

void cpu_nvg_set_target(NVGcontext* vg, uint32_t* pixels, int width, int height, int stride_bytes) {
    if (!vg) return;
    self(nvgInternalParams(vg)->userPtr)->set_target(pixels, width, height, stride_bytes);
}

void cpu_nvg_set_clip(NVGcontext* vg, int x, int y, int width, int height) {
    if (!vg) return;
    self(nvgInternalParams(vg)->userPtr)->set_clip(x, y, width, height);
}

}  // namespace ui

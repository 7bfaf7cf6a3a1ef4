// A NanoVG context without a GPU: it loads fonts and measures text, and draws nothing.
#include "toolkit/ui/backend/headless_nanovg.h"

namespace ui {
namespace {
// NanoVG takes a zero from this callback as a failed creation, so the stub reports success.
int create(void*, void*) { return 1; }
int create_texture(void*, int, int, int, int, const unsigned char*) {
    // Ids count from 1 because NanoVG reads image 0 as "no image" and would give up on its font
    // atlas.
    static int next = 1;
    return next++;
}
int delete_texture(void*, int) { return 1; }
int update_texture(void*, int, int, int, int, int, const unsigned char*) { return 1; }
// Every texture reports 512 × 512, whatever size it was created with; no pixels are stored.
int texture_size(void*, int, int* w, int* h) {
    *w = 512;
    *h = 512;
    return 1;
}
void viewport(void*, float, float, float) {}
void cancel(void*) {}
void flush(void*) {}
void fill(void*, NVGpaint*, NVGcompositeOperationState, NVGscissor*, float, const float*, const NVGpath*, int) {}
void stroke(void*, NVGpaint*, NVGcompositeOperationState, NVGscissor*, float, float, const NVGpath*, int) {}
void triangles(void*, NVGpaint*, NVGcompositeOperationState, NVGscissor*, const NVGvertex*, int, float) {}
void destroy(void*) {}
}  // namespace

HeadlessNanoVG::HeadlessNanoVG() {
    NVGparams params{};
    params.renderCreate = create;
    params.renderCreateTexture = create_texture;
    params.renderDeleteTexture = delete_texture;
    params.renderUpdateTexture = update_texture;
    params.renderGetTextureSize = texture_size;
    params.renderViewport = viewport;
    params.renderCancel = cancel;
    params.renderFlush = flush;
    params.renderFill = fill;
    params.renderStroke = stroke;
    params.renderTriangles = triangles;
    params.renderDelete = destroy;
    params.edgeAntiAlias = 1;
    // NanoVG copies the parameters, so a local is enough. A failed creation gives null, which
    // get() then returns and the destructor skips.
    vg_ = nvgCreateInternal(&params, nullptr);
    if (vg_) register_fonts(vg_);
}

HeadlessNanoVG::~HeadlessNanoVG() {
    if (vg_) nvgDeleteInternal(vg_);
}

HeadlessNanoVG& HeadlessNanoVG::for_this_thread() {
    // Built on a thread's first call and destroyed when that thread ends, so the fonts are
    // registered once per thread and the context must not outlive it.
    thread_local HeadlessNanoVG instance;
    return instance;
}

}  // namespace ui

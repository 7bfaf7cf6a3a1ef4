// snapshot VIEW OUT.png [--size WxH] [--scale S]
// Renders a view offscreen (no X server: EGL surfaceless, Mesa's llvmpipe) to a PNG.
// Views: gallery (the toolkit's widgets), placeholder (the placeholder editor).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/editor.h"
#include "gallery.h"
#include "src/editor/placeholder.h"
#include "ui/backend/offscreen.h"

namespace {

// A context without a host: gestures set the parameter directly.
class LocalContext final : public plug::EditorContext {
public:
    plug::PluginApi plugin_api() const override { return plug::PluginApi::Standalone; }
    void begin_gesture(const plug::Param&) override {}
    void set_normalized(const plug::Param& p, float v) override { const_cast<plug::Param&>(p).set_normalized(v); }
    void end_gesture(const plug::Param&) override {}
    float user_scale() const override { return 1.0f; }
    void set_user_scale(float) override {}
    void record_window_size() override {}
};

int usage() {
    std::fprintf(stderr, "usage: snapshot gallery|placeholder OUT.png [--size WxH] [--scale S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    std::string view = argv[1], out = argv[2];
    ui::Size size{1120, 800};
    float scale = 1.0f;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) {
            int w = 0, h = 0;
            if (std::sscanf(argv[i + 1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return usage();
            size = {float(w), float(h)};
        } else if (std::strcmp(argv[i], "--scale") == 0) {
            scale = std::strtof(argv[i + 1], nullptr);
            if (!(scale > 0.0f)) return usage();
        } else {
            return usage();
        }
    }
    auto renderer = ui::OffscreenRenderer::create();
    if (!renderer.ok()) {
        std::fprintf(stderr, "snapshot: %s\n", renderer.error().c_str());
        return 1;
    }
    LocalContext context;
    plug::FloatParam gain{"Gain", 0.0f, plug::FloatRange::linear(-24.0f, 6.0f)};
    ui::Image image;
    if (view == "gallery") {
        ui::UserInterface<snapshot::GalleryMessage> ui(std::make_unique<snapshot::Gallery>(), size);
        image = renderer.value()->render(ui, scale);
    } else if (view == "placeholder") {
        ui::UserInterface<vorlix::PlaceholderMessage> ui(std::make_unique<vorlix::PlaceholderEditor>(context, gain), size);
        image = renderer.value()->render(ui, scale);
    } else {
        return usage();
    }
    auto written = ui::write_png(out, image);
    if (!written.ok()) {
        std::fprintf(stderr, "snapshot: %s\n", written.error().c_str());
        return 1;
    }
    std::printf("%s: %dx%d\n", out.c_str(), image.width, image.height);
    return 0;
}

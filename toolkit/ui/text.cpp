/*
 * Picks the face for a font, registers the embedded fonts with a NanoVG context and measures text
 * for layout. register_fonts has to run on a context before font_face can find a face there by the
 * name that face_name chose. Measuring takes the thread's headless context, sets the logical size
 * times the scale held by ScopedTextScale, and divides the results by that scale;
 * fit_with_ellipsis builds on both measuring functions. The scale, the default font and the width
 * cache belong to each thread, so a change on one is not seen by another.
 */
#include "toolkit/ui/text.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/ui/backend/headless_nanovg.h"

namespace ui::embedded {
extern const unsigned char geist_regular[];
extern const std::size_t geist_regular_size;
extern const unsigned char geist_medium[];
extern const std::size_t geist_medium_size;
extern const unsigned char geist_semibold[];
extern const std::size_t geist_semibold_size;
extern const unsigned char geist_mono_regular[];
extern const std::size_t geist_mono_regular_size;
extern const unsigned char geist_mono_medium[];
extern const std::size_t geist_mono_medium_size;
extern const unsigned char phosphor[];
extern const std::size_t phosphor_size;
extern const unsigned char dejavu_sans[];
extern const std::size_t dejavu_sans_size;
}  // namespace ui::embedded

namespace ui {

// Returned by reference, so a caller changes the defaults for its own thread. Cached widths stay
// right after such a change, because their key holds the resolved face and not the font asked for.
TextDefaults& text_defaults() {
    thread_local TextDefaults defaults;
    return defaults;
}

namespace {
thread_local float current_text_scale = 1.0f;

struct EmbeddedFont {
    const char* face;
    const unsigned char* data;
    // The address and not the value: the sizes are defined elsewhere, and an address keeps this
    // table independent of the order in which static data is initialised.
    const std::size_t* size;
};
// Registration order: Geist Regular, Medium, SemiBold, Geist Mono Regular, Medium, Phosphor; then
// the fallback face.
const EmbeddedFont kFonts[] = {
    {"geist-regular", embedded::geist_regular, &embedded::geist_regular_size},
    {"geist-medium", embedded::geist_medium, &embedded::geist_medium_size},
    {"geist-semibold", embedded::geist_semibold, &embedded::geist_semibold_size},
    {"geist-mono-regular", embedded::geist_mono_regular, &embedded::geist_mono_regular_size},
    {"geist-mono-medium", embedded::geist_mono_medium, &embedded::geist_mono_medium_size},
    {"phosphor", embedded::phosphor, &embedded::phosphor_size},
    {"dejavu-sans", embedded::dejavu_sans, &embedded::dejavu_sans_size},
};

// An empty family takes the whole default font, so a weight given with it is not used. Geist Mono
// has two faces here: any weight but Normal gets the medium one. An unknown family tries again
// with a plain Font, and an unknown default family ends at Geist Regular.
const char* face_name(const Font& font) {
    const Font f = font.family.empty() ? text_defaults().font : font;
    if (f.family == "Geist Mono") return f.weight == Weight::Normal ? "geist-mono-regular" : "geist-mono-medium";
    if (f.family == "Phosphor") return "phosphor";
    if (f.family == "Geist") {
        switch (f.weight) {
            case Weight::Normal: return "geist-regular";
            case Weight::Medium: return "geist-medium";
            case Weight::SemiBold:
            case Weight::Bold: return "geist-semibold";
        }
    }
    return font.family.empty() ? "geist-regular" : face_name(Font{});
}
}  // namespace

void register_fonts(NVGcontext* vg) {
    // The first table entry marks a context as done, so a repeated call adds nothing.
    if (nvgFindFont(vg, kFonts[0].face) >= 0) return;
    int regular = -1;
    for (const EmbeddedFont& f : kFonts) {
        // The data is static: NanoVG must not free it.
        int id = nvgCreateFontMem(vg, f.face, const_cast<unsigned char*>(f.data), int(*f.size), 0);
        // Takes the first face that loads, which is Geist Regular as long as it heads the table.
        if (regular < 0) regular = id;
    }
    // Glyphs missing from the mono faces come from Geist; what Geist lacks too comes from DejaVu.
    for (const char* mono : {"geist-mono-regular", "geist-mono-medium"}) nvgAddFallbackFontId(vg, nvgFindFont(vg, mono), regular);
    // Added after Geist, since NanoVG tries fallbacks in the order they were added.
    const int fallback = nvgFindFont(vg, "dejavu-sans");
    for (const char* face : {"geist-regular", "geist-medium", "geist-semibold", "geist-mono-regular", "geist-mono-medium"})
        nvgAddFallbackFontId(vg, nvgFindFont(vg, face), fallback);
}

float text_scale() { return current_text_scale; }

// Zero, negative, infinite and NaN scales leave the current one in force, so measuring can divide
// by it. The previous scale is saved either way, which lets scopes nest.
ScopedTextScale::ScopedTextScale(float scale) : previous_(current_text_scale) {
    if (scale > 0.0f && std::isfinite(scale)) current_text_scale = scale;
}
ScopedTextScale::~ScopedTextScale() { current_text_scale = previous_; }

// Gives -1 when the context has no face of that name.
int font_face(NVGcontext* vg, const Font& font) { return nvgFindFont(vg, face_name(font)); }

// Calls `fn` once more than there are line breaks: empty text gives one empty line, and "a\n"
// gives "a" and an empty line.
static void each_line(std::string_view text, auto&& fn) {
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        fn(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
}

namespace {
// Views are rebuilt on every message with mostly the same labels: measured widths are kept per
// thread, keyed by text, face, size and scale. Dropped whole when full, so it stays small.
struct MeasureKey {
    std::string text;
    int face = -1;
    float size = 0.0f;
    float scale = 1.0f;
    bool operator==(const MeasureKey&) const = default;
};
struct MeasureKeyHash {
    size_t operator()(const MeasureKey& k) const {
        size_t h = std::hash<std::string>()(k.text);
        for (size_t v : {size_t(k.face), size_t(std::bit_cast<uint32_t>(k.size)), size_t(std::bit_cast<uint32_t>(k.scale))})
            h = (h ^ v) * 1099511628211ull;
        return h;
    }
};
constexpr size_t kMeasureCacheLimit = 4096;
}  // namespace

// Glyph advances are whole pixels at the size drawn, which is the logical size times the frame's
// scale: text is measured there and the widths brought back to logical pixels.
Size measure_text(std::string_view text, const Font& font, float size, float line_height) {
    NVGcontext* vg = HeadlessNanoVG::for_this_thread().get();
    const float scale = text_scale();
    thread_local std::unordered_map<MeasureKey, float, MeasureKeyHash> cache;
    // Kept between calls so that a lookup can reuse the string's storage; a miss copies it into
    // the cache.
    thread_local MeasureKey probe;
    int lines = 1;
    // Counted on every call because the cache holds widths only: line height is not in the key.
    // The count matches each_line, and the height is right even without a context.
    for (char c : text) lines += c == '\n';
    if (!vg) return {0.0f, float(lines) * size * line_height};
    probe.text.assign(text);
    probe.face = font_face(vg, font);
    probe.size = size;
    probe.scale = scale;
    if (auto hit = cache.find(probe); hit != cache.end()) return {hit->second, float(lines) * size * line_height};
    nvgFontFaceId(vg, probe.face);
    nvgFontSize(vg, size * scale);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    float width = 0.0f;
    each_line(text, [&](std::string_view line) {
        if (!line.empty()) width = std::max(width, nvgTextBounds(vg, 0, 0, line.data(), line.data() + line.size(), nullptr));
    });
    // At scale 1.5, size 12 is measured at 18, and a width of 60 there comes back as 40.
    width /= scale;
    if (cache.size() >= kMeasureCacheLimit) cache.clear();
    cache.emplace(probe, width);
    return {width, float(lines) * size * line_height};
}

// `out` needs room for line.size() + 1 values: out[i] is the width of the text before byte i, and
// the last is the full width. All are zero when the line is empty or there is no context.
void measure_prefixes(std::string_view line, const Font& font, float size, float* out) {
    for (size_t i = 0; i <= line.size(); ++i) out[i] = 0.0f;
    NVGcontext* vg = HeadlessNanoVG::for_this_thread().get();
    if (!vg || line.empty()) return;
    const float scale = text_scale();
    nvgFontFaceId(vg, font_face(vg, font));
    nvgFontSize(vg, size * scale);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    // One slot per byte is enough, as a glyph position covers at least one byte.
    std::vector<NVGglyphPosition> glyphs(line.size());
    int n = nvgTextGlyphPositions(vg, 0, 0, line.data(), line.data() + line.size(), glyphs.data(), int(glyphs.size()));
    float total = nvgTextBounds(vg, 0, 0, line.data(), line.data() + line.size(), nullptr);
    // Each glyph starts at its byte offset; bytes inside a glyph keep the glyph's start.
    size_t g = 0;
    // For a two-byte character 8 wide followed by a letter 7 wide, at scale 1, the result is 0, 0,
    // 8, 15.
    for (size_t i = 0; i < line.size(); ++i) {
        while (g + 1 < size_t(n) && size_t(glyphs[g + 1].str - line.data()) <= i) ++g;
        size_t start = n > 0 ? size_t(glyphs[g].str - line.data()) : 0;
        out[i] = (n > 0 && start == i) ? glyphs[g].x : (i > 0 ? out[i - 1] : 0.0f);
    }
    out[line.size()] = total;
    for (size_t i = 0; i <= line.size(); ++i) out[i] /= scale;
}

// A line that fits comes back unchanged. When not even one character fits beside the ellipsis, the
// ellipsis is returned alone, even if it is wider than `width`.
std::string fit_with_ellipsis(std::string_view line, const Font& font, float size, float width) {
    constexpr std::string_view kEllipsis = "\u2026";
    if (measure_text(line, font, size).width <= width) return std::string(line);
    std::vector<float> widths(line.size() + 1);
    measure_prefixes(line, font, size, widths.data());
    const float room = width - measure_text(kEllipsis, font, size).width;
    size_t cut = 0;
    // With "ab cd", prefix widths 0, 8, 16, 20, 28, 36 and room 22, the cut stops at 3; the
    // trailing space then goes, leaving "ab" and the ellipsis.
    for (size_t i = 1; i < line.size() && widths[i] <= room; ++i)
        if ((uint8_t(line[i]) & 0xC0) != 0x80) cut = i;  // a character boundary
    while (cut > 0 && line[cut - 1] == ' ') --cut;
    return std::string(line.substr(0, cut)) + std::string(kEllipsis);
}

}  // namespace ui

#pragma once
// Fonts and text measurement. The six embedded fonts (Geist Regular, Medium and SemiBold, Geist
// Mono Regular and Medium, Phosphor) are registered with every NanoVG context, with DejaVu Sans as
// the fallback for glyphs they lack; layout measures with the same fonts through a context of its
// own, so sizes do not depend on the backend.
#include <cstdint>
#include <string_view>

#include "toolkit/ui/geometry.h"

struct NVGcontext;

namespace ui {

enum class Weight : uint8_t { Normal, Medium, SemiBold, Bold };

struct Font {
    std::string_view family;  // empty: the default font
    Weight weight = Weight::Normal;
    friend bool operator==(const Font&, const Font&) = default;

    static constexpr Font geist(Weight w = Weight::Normal) { return {"Geist", w}; }
    static constexpr Font geist_mono(Weight w = Weight::Normal) { return {"Geist Mono", w}; }
    static constexpr Font phosphor() { return {"Phosphor", Weight::Normal}; }
};

enum class HAlign : uint8_t { Left, Center, Right };
enum class VAlign : uint8_t { Top, Center, Bottom };

inline constexpr float kDefaultLineHeight = 1.3f;

// The toolkit's defaults for text that names no font or size.
struct TextDefaults {
    Font font = Font::geist();
    float size = 16.0f;
};
TextDefaults& text_defaults();

// Registers the embedded fonts with a NanoVG context (once per context).
void register_fonts(NVGcontext* vg);
// The NanoVG face id for a font; the default font's when the family is unknown. -1 when the
// context has no fonts registered.
int font_face(NVGcontext* vg, const Font& font);

// The scale of the frame being laid out or drawn on this thread (physical pixels per logical one):
// glyph advances are whole physical pixels, so text is measured at this scale. The runtime sets it
// from its driver's scale; 1 elsewhere.
float text_scale();
class ScopedTextScale {
public:
    explicit ScopedTextScale(float scale);
    ~ScopedTextScale();
    ScopedTextScale(const ScopedTextScale&) = delete;
    ScopedTextScale& operator=(const ScopedTextScale&) = delete;

private:
    float previous_;
};

// The size of a text of one or more lines ('\n' separated): the widest line, and the line count
// times size times line height. Measured with the real fonts.
Size measure_text(std::string_view text, const Font& font, float size, float line_height = kDefaultLineHeight);
// The x advance at each byte boundary of one line, for placing a caret: `out[i]` is the width of
// the first `i` bytes (non-boundary bytes repeat the previous value). `out` has text.size() + 1
// entries.
void measure_prefixes(std::string_view line, const Font& font, float size, float* out);
// The line as it fits in `width`: whole, or its longest prefix of whole characters that fits
// with "…" after it.
std::string fit_with_ellipsis(std::string_view line, const Font& font, float size, float width);

}  // namespace ui

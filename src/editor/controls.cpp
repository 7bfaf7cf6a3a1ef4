#include "src/editor/controls.h"

#include <numbers>

#include "lumbrel/style/palette.h"

namespace vorlix {

namespace {

// Stand-ins drawn until the widget kit's controls land: the value as an arc, no input.
struct KnobFace {
    struct State {};
    float normalized = 0.0f;
    bool bipolar = false;
    bool disabled = false;
    void draw(State&, ui::Canvas& c, const ui::Rect& b, ui::Cursor) const {
        const float r = std::min(b.width, b.height) / 2.0f - 3.0f;
        const ui::Point centre{b.x + b.width / 2.0f, b.y + b.height / 2.0f};
        const float turn = 2.0f * std::numbers::pi_v<float>;
        const float start = -0.375f * turn, end = 0.375f * turn;
        ui::Color track = lumbrel::palette::divider, value = lumbrel::palette::accent;
        if (disabled) value = lumbrel::palette::inactive_marker;
        c.stroke_path(ui::Path().clock_arc(centre, r, start, end), ui::Stroke(track, 3.0f));
        const float a = bipolar ? 0.0f : start;
        const float v = start + (end - start) * normalized;
        if (v != a) c.stroke_path(ui::Path().clock_arc(centre, r, a, v), ui::Stroke(value, 3.0f));
    }
};

struct SegmentFace {
    struct State {};
    std::vector<SegmentOption> options;
    int selected = 0;
    void draw(State&, ui::Canvas& c, const ui::Rect& b, ui::Cursor) const {
        c.fill_quad(ui::Quad{b, lumbrel::palette::inset_base, {lumbrel::palette::inset_border, 1.0f, ui::Radius::all(6)}, {}});
        const float w = b.width / float(std::max<size_t>(options.size(), 1));
        for (size_t i = 0; i < options.size(); ++i) {
            ui::Rect cell{b.x + float(i) * w + 2.0f, b.y + 2.0f, w - 4.0f, b.height - 4.0f};
            const bool on = int(i) == selected;
            if (on) c.fill_quad(ui::Quad{cell, lumbrel::palette::raised_surface, {lumbrel::palette::accent.with_alpha(0.6f), 1.0f, ui::Radius::all(5)}, {}});
            ui::TextStyle ts;
            ts.size = 11.0f;
            ts.color = on ? lumbrel::palette::text : lumbrel::palette::secondary_text;
            ts.align_x = ui::HAlign::Center;
            ts.align_y = ui::VAlign::Center;
            if (!options[i].label.empty()) {
                c.fill_text(options[i].label, {cell.x + cell.width / 2.0f, cell.y + cell.height / 2.0f}, ts);
            } else if (options[i].preview) {
                std::vector<ui::Point> pts;
                for (int k = 0; k <= 32; ++k) {
                    const float x = float(k) / 32.0f;
                    pts.push_back({cell.x + 6.0f + x * (cell.width - 12.0f),
                                   cell.y + cell.height / 2.0f - options[i].preview(x) * (cell.height / 2.0f - 5.0f)});
                }
                c.stroke_path(ui::Path::polyline(pts.data(), pts.size()), ui::Stroke(ts.color, 1.25f));
            }
        }
    }
};

}  // namespace

ui::Element<EditorMessage> plain_knob(plug::Param& param, KnobSpec spec) {
    using M = EditorMessage;
    ui::Column<M> col(ui::Axis::Vertical);
    col.spacing(2.0f).align_items(ui::Alignment::Center);
    col.push(ui::canvas<M>(KnobFace{param.normalized_value(), spec.bipolar, spec.disabled}, spec.size, spec.size));
    if (!spec.label.empty() || spec.show_value) {
        col.push(ui::text(param.normalized_to_text(param.normalized_value()))
                     .font(ui::Font::geist_mono())
                     .size(11.0f)
                     .color(spec.disabled ? lumbrel::palette::dim_label : lumbrel::palette::secondary_text));
    }
    if (!spec.label.empty()) col.push(ui::text(spec.label).size(11.0f).color(lumbrel::palette::caption_text));
    return col;
}

ui::Element<EditorMessage> modulated_knob(const VorlixGui&, plug::Param& param, uint8_t, KnobSpec spec) {
    return plain_knob(param, std::move(spec));
}

ui::Element<EditorMessage> segmented_options(plug::Param& param, std::vector<SegmentOption> options, ui::Length width) {
    const int selected = int(param.plain_value());
    return ui::canvas<EditorMessage>(SegmentFace{std::move(options), selected}, width, 28.0f);
}

ui::Element<EditorMessage> segmented(plug::Param& param, std::vector<std::string> labels, ui::Length width) {
    std::vector<SegmentOption> options;
    for (auto& l : labels) options.push_back({std::move(l), {}});
    return segmented_options(param, std::move(options), width);
}

ui::Element<EditorMessage> route_badges(const VorlixGui&, std::vector<uint8_t>) {
    return ui::space(0.0f, 0.0f);
}

}  // namespace vorlix

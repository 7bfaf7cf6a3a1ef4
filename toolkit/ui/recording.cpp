/*
 * Plays recorded drawing commands back as calls on a canvas, in the order they were recorded.
 * Replaying, and by default drawing a recording on a canvas, both go through the same
 * single-command dispatch.
 */
#include "toolkit/ui/recording.h"

namespace ui {

void draw_command(Canvas& canvas, const draw::Command& command) {
    std::visit(
        [&](const auto& cmd) {
            using T = std::decay_t<decltype(cmd)>;
            // A command type without a branch here still compiles but draws nothing, so a new
            // variant alternative needs its own branch.
            if constexpr (std::is_same_v<T, draw::Save>) canvas.save();
            else if constexpr (std::is_same_v<T, draw::Restore>) canvas.restore();
            else if constexpr (std::is_same_v<T, draw::Translate>) canvas.translate(cmd.dx, cmd.dy);
            else if constexpr (std::is_same_v<T, draw::Clip>) canvas.clip(cmd.rect);
            else if constexpr (std::is_same_v<T, draw::Alpha>) canvas.multiply_alpha(cmd.alpha);
            else if constexpr (std::is_same_v<T, draw::FillPath>) canvas.fill_path(cmd.path, cmd.paint);
            else if constexpr (std::is_same_v<T, draw::StrokePath>) canvas.stroke_path(cmd.path, cmd.stroke);
            else if constexpr (std::is_same_v<T, draw::FillQuad>) canvas.fill_quad(cmd.quad);
            else if constexpr (std::is_same_v<T, draw::FillText>) canvas.fill_text(cmd.text, cmd.anchor, cmd.style);
        },
        command);
}

// The canvas must not be recording into this same object, since appending would invalidate the
// running loop.
void Recording::replay(Canvas& canvas) const {
    for (const draw::Command& c : commands) draw_command(canvas, c);
}

std::vector<std::string> Recording::texts() const {
    std::vector<std::string> out;
    for (const auto* t : all<draw::FillText>()) out.push_back(t->text);
    return out;
}

Size Canvas::measure(std::string_view text, const Font& font, float size, float line_height) {
    return measure_text(text, font, size, line_height);
}

// RecordingCanvas overrides this to append the commands in bulk.
void Canvas::draw_recording(const Recording& recording) { recording.replay(*this); }

}  // namespace ui

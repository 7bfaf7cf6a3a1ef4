#pragma once
// What a user would see go wrong in a rendered view, as checks for the render tests: drawing past
// the window's edge, the children of a row that fills its width unequal, a shape drawn outside the
// widget it belongs to.
#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/ui/backend/offscreen.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/recording.h"
#include "toolkit/ui/runtime.h"

namespace test_support {

// A colour no view draws with: the canvas is cleared to it, so any other colour beyond the window
// was drawn there.
inline constexpr ui::Image::Pixel kUntouched{255, 0, 255, 255};

// Draws `ui` at `scale` on a canvas `margin` logical pixels wider and taller than its window, and
// checks that the margin right of and below the window stays untouched. The first physical pixel
// past the edge is left out: an antialiased edge lying on the window's edge may tint it.
inline ::testing::AssertionResult nothing_drawn_past_the_edges(ui::OffscreenRenderer& renderer, ui::Driver& ui,
                                                                float scale, float margin = 40.0f) {
    ui.set_scale(scale);
    const ui::Size window = ui.window_size();
    const ui::Image img = renderer.render({window.width + margin, window.height + margin}, scale,
                                          [&](ui::Canvas& c) { ui.draw(c); },
                                          ui::rgb(kUntouched.r, kUntouched.g, kUntouched.b));
    const int right = int(std::lround(window.width * scale)) + 1;
    const int bottom = int(std::lround(window.height * scale)) + 1;
    int count = 0;
    std::optional<std::pair<int, int>> first;
    for (int y = 0; y < img.height; ++y) {
        for (int x = y < bottom ? right : 0; x < img.width; ++x) {
            const ui::Image::Pixel p = img.at(x, y);
            if (p.r == kUntouched.r && p.g == kUntouched.g && p.b == kUntouched.b) continue;
            if (!first) first = {x, y};
            ++count;
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " pixels drawn past the edges of the " << window.width << " x "
                                         << window.height << " window at scale " << scale << ", the first at physical ("
                                         << first->first << ", " << first->second << ")";
}

// The bounds (in the window) of the children of the layout node at `bounds`: a row or column
// found by the bounds of a widget named around it. Wrappers of one child are looked through.
inline std::vector<ui::Rect> children_at(const ui::Node& root, const ui::Rect& bounds) {
    std::vector<ui::Layout> todo{ui::Layout(root, {})};
    while (!todo.empty()) {
        const ui::Layout l = todo.back();
        todo.pop_back();
        if (l.bounds() == bounds && l.child_count() > 1) {
            std::vector<ui::Rect> out;
            for (size_t i = 0; i < l.child_count(); ++i) out.push_back(l.child(i).bounds());
            return out;
        }
        for (size_t i = 0; i < l.child_count(); ++i) todo.push_back(l.child(i));
    }
    return {};
}

// True when the `extents` (widths of a row's fill children, or heights of a column's) differ by no
// more than a pixel: a user sees a wider last step or card at once.
inline ::testing::AssertionResult equal_within_a_pixel(const std::vector<float>& extents) {
    if (extents.empty()) return ::testing::AssertionFailure() << "no children";
    const auto [lo, hi] = std::minmax_element(extents.begin(), extents.end());
    if (*hi - *lo <= 1.0f) return ::testing::AssertionSuccess();
    std::ostringstream all;
    for (float e : extents) all << " " << e;
    return ::testing::AssertionFailure() << "extents differ by " << *hi - *lo << " px:" << all.str();
}

inline std::vector<float> widths(const std::vector<ui::Rect>& rects) {
    std::vector<float> out;
    for (const ui::Rect& r : rects) out.push_back(r.width);
    return out;
}

// What a recording draws, placed in the window: the translations of the recording applied.
struct Placed {
    std::vector<std::pair<std::string, ui::Point>> texts;
    // Discs filled in one solid colour, with that colour.
    struct Disc {
        ui::Point center;
        float radius;
        ui::Color color;
    };
    std::vector<Disc> discs;
};

inline Placed placed(const ui::Recording& rec) {
    Placed out;
    std::vector<ui::Point> saved;
    ui::Point offset;
    for (const auto& c : rec.commands) {
        if (std::holds_alternative<ui::draw::Save>(c)) saved.push_back(offset);
        if (std::holds_alternative<ui::draw::Restore>(c) && !saved.empty()) {
            offset = saved.back();
            saved.pop_back();
        }
        if (auto* t = std::get_if<ui::draw::Translate>(&c)) offset = {offset.x + t->dx, offset.y + t->dy};
        if (auto* t = std::get_if<ui::draw::FillText>(&c))
            out.texts.emplace_back(t->text, ui::Point{t->anchor.x + offset.x, t->anchor.y + offset.y});
        // A disc is a square quad rounded by half its side.
        if (auto* q = std::get_if<ui::draw::FillQuad>(&c)) {
            const ui::Quad& quad = q->quad;
            const float r = quad.bounds.width / 2.0f;
            if (quad.background.kind == ui::Background::Kind::Solid && quad.bounds.width == quad.bounds.height &&
                quad.border.radius == ui::Radius::all(r))
                out.discs.push_back({quad.bounds.center() + offset, r, quad.background.color});
        }
    }
    return out;
}

// Where `text` is drawn (its anchor in the window), each time it is.
inline std::vector<ui::Point> text_anchors(const Placed& p, const std::string& text) {
    std::vector<ui::Point> out;
    for (const auto& [t, at] : p.texts)
        if (t == text) out.push_back(at);
    return out;
}

}  // namespace test_support

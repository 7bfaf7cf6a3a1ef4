#pragma once
// A canvas that records what is drawn: for tests (what was drawn, where, in which colour) and for
// geometry caches (draw once, replay on every frame).
#include <string>
#include <variant>
#include <vector>

#include "toolkit/ui/canvas.h"

namespace ui {

namespace draw {
struct Save { friend bool operator==(const Save&, const Save&) = default; };
struct Restore { friend bool operator==(const Restore&, const Restore&) = default; };
struct Translate { float dx, dy; friend bool operator==(const Translate&, const Translate&) = default; };
struct Clip { Rect rect; friend bool operator==(const Clip&, const Clip&) = default; };
struct Alpha { float alpha; friend bool operator==(const Alpha&, const Alpha&) = default; };
struct FillPath { Path path; Paint paint; friend bool operator==(const FillPath&, const FillPath&) = default; };
struct StrokePath { Path path; Stroke stroke; friend bool operator==(const StrokePath&, const StrokePath&) = default; };
struct FillQuad { Quad quad; friend bool operator==(const FillQuad&, const FillQuad&) = default; };
struct FillText {
    std::string text;
    Point anchor;
    TextStyle style;
    friend bool operator==(const FillText&, const FillText&) = default;
};
struct Replay { const Recording* recording; friend bool operator==(const Replay&, const Replay&) = default; };
using Command = std::variant<Save, Restore, Translate, Clip, Alpha, FillPath, StrokePath, FillQuad, FillText>;
}  // namespace draw

// Draws one recorded command through `canvas`.
void draw_command(Canvas& canvas, const draw::Command& command);

class Recording {
public:
    std::vector<draw::Command> commands;

    bool empty() const { return commands.empty(); }
    void clear() { commands.clear(); }
    void replay(Canvas& canvas) const;

    // Commands of one kind, in drawing order.
    template <class T>
    std::vector<const T*> all() const {
        std::vector<const T*> out;
        for (const auto& c : commands)
            if (auto* p = std::get_if<T>(&c)) out.push_back(p);
        return out;
    }
    // The texts drawn, in order.
    std::vector<std::string> texts() const;
};

class RecordingCanvas final : public Canvas {
public:
    explicit RecordingCanvas(Recording& out) : out_(out) {}

    void save() override { out_.commands.emplace_back(draw::Save{}); }
    void restore() override { out_.commands.emplace_back(draw::Restore{}); }
    void translate(float dx, float dy) override { out_.commands.emplace_back(draw::Translate{dx, dy}); }
    void clip(const Rect& r) override { out_.commands.emplace_back(draw::Clip{r}); }
    void multiply_alpha(float a) override { out_.commands.emplace_back(draw::Alpha{a}); }
    void fill_path(const Path& p, const Paint& paint) override { out_.commands.emplace_back(draw::FillPath{p, paint}); }
    void stroke_path(const Path& p, const Stroke& s) override { out_.commands.emplace_back(draw::StrokePath{p, s}); }
    void fill_quad(const Quad& q) override { out_.commands.emplace_back(draw::FillQuad{q}); }
    void fill_text(std::string_view t, Point a, const TextStyle& s) override {
        out_.commands.emplace_back(draw::FillText{std::string(t), a, s});
    }
    void draw_recording(const Recording& r) override {
        out_.commands.insert(out_.commands.end(), r.commands.begin(), r.commands.end());
    }

private:
    Recording& out_;
};

// Drawn geometry kept between frames; drawn again only when its key or bounds change.
template <class Key>
class GeometryCache {
public:
    // Draws through `draw(Canvas&)` into the cache when needed, then replays the cache.
    template <class Fn>
    void draw(Canvas& canvas, const Rect& bounds, const Key& key, Fn&& draw_fn) {
        if (!valid_ || !(key_ == key) || !(bounds_ == bounds)) {
            recording_.clear();
            RecordingCanvas rec(recording_);
            draw_fn(static_cast<Canvas&>(rec));
            key_ = key;
            bounds_ = bounds;
            valid_ = true;
            ++redraws_;
        }
        canvas.draw_recording(recording_);
    }
    void clear() { valid_ = false; recording_.clear(); }
    // How often the geometry was drawn anew (not replayed).
    int redraw_count() const { return redraws_; }

private:
    Recording recording_;
    Key key_{};
    Rect bounds_;
    bool valid_ = false;
    int redraws_ = 0;
};

}  // namespace ui

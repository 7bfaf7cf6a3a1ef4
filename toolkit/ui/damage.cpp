#include "toolkit/ui/damage.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

namespace ui {

namespace {

// A 128-bit hash built word by word, in two lanes of 64 bits with different multipliers and
// mixes (FNV-1a steps). Two commands with the same hash are taken as equal: comparing them field by
// field cost as much as hashing them again, and a chance collision (2^-128 a pair) is out of reach.
class Hasher {
public:
    void word(uint64_t v) {
        h_ ^= v;
        h_ *= 0x100000001b3ull;
        h_ ^= h_ >> 32;
        g_ ^= v;
        g_ *= 0x9e3779b97f4a7c15ull;
        g_ = std::rotl(g_, 29);
    }
    void add(float f) { word(std::bit_cast<uint32_t>(f)); }
    void add(float a, float b) { word(uint64_t(std::bit_cast<uint32_t>(a)) << 32 | std::bit_cast<uint32_t>(b)); }
    void add(bool b) { word(b ? 1u : 0u); }
    void add(std::string_view s) {
        word(s.size());
        size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            word(w);
        }
        uint64_t rest = 0;
        if (i < s.size()) std::memcpy(&rest, s.data() + i, s.size() - i);
        word(rest);
    }
    void add(Point p) { add(p.x, p.y); }
    void add(const Rect& r) { add(r.x, r.y), add(r.width, r.height); }
    void add(const Color& c) { add(c.r, c.g), add(c.b, c.a); }
    void add(const Gradient& g) {
        add(g.angle());
        word(uint64_t(g.stop_count()));
        for (int i = 0; i < g.stop_count(); ++i) add(g.stop(i).offset), add(g.stop(i).color);
    }
    void add(const Background& b) {
        word(uint64_t(b.kind));
        add(b.color);
        add(b.gradient);
    }
    void add(const Paint& p) { add(p.background), add(p.gradient_bounds); }
    void add(const Path& p) {
        word(p.commands().size());
        for (const Path::Command& c : p.commands()) {
            word(uint64_t(c.op));
            for (size_t i = 0; i < std::size(c.v); i += 2) add(c.v[i], c.v[i + 1]);
        }
    }
    void add(const Stroke& s) {
        add(s.paint), add(s.width);
        word(uint64_t(s.cap) << 8 | uint64_t(s.join));
        for (float d : s.dash) add(d);
        word(s.dash_count);
        add(s.dash_offset);
    }
    void add(const Radius& r) { add(r.top_left, r.top_right), add(r.bottom_right, r.bottom_left); }
    void add(const Quad& q) {
        add(q.bounds), add(q.background);
        add(q.border.color), add(q.border.width), add(q.border.radius);
        add(q.shadow.color), add(q.shadow.offset), add(q.shadow.blur);
    }
    void add(const TextStyle& s) {
        add(s.font.family);
        word(uint64_t(s.font.weight));
        add(s.size), add(s.line_height), add(s.color);
        word(uint64_t(s.align_x) << 8 | uint64_t(s.align_y));
    }
    uint64_t value() const { return h_; }
    uint64_t second() const { return g_; }

private:
    uint64_t h_ = 1469598103934665603ull;
    uint64_t g_ = 0x243f6a8885a308d3ull;
};

bool is_drawing(const draw::Command& c) {
    return std::holds_alternative<draw::FillPath>(c) || std::holds_alternative<draw::StrokePath>(c) ||
           std::holds_alternative<draw::FillQuad>(c) || std::holds_alternative<draw::FillText>(c);
}

// The whole pixels that a quad with an opaque fill (a colour, or a gradient of opaque colours)
// paints in its own colour whatever lies below: those a pixel or more inside its straight edges and
// its clip, beyond the reach of the anti-aliased edge and the clip's soft edge. Empty for any other
// command.
PixelRect opaque_cover(const draw::Command& command, Point offset, const Rect* clip, float alpha, float scale) {
    const auto* fill = std::get_if<draw::FillQuad>(&command);
    if (!fill || alpha < 1.0f) return {};
    const Quad& q = fill->quad;
    const Background& bg = q.background;
    bool opaque = bg.kind == Background::Kind::Solid && bg.color.a >= 1.0f;
    if (bg.kind == Background::Kind::Linear && bg.gradient.stop_count() > 0) {
        opaque = true;
        for (int i = 0; i < bg.gradient.stop_count(); ++i) opaque = opaque && bg.gradient.stop(i).color.a >= 1.0f;
    }
    if (!opaque) return {};
    const Radius& r = q.border.radius;
    const float round = std::max({r.top_left, r.top_right, r.bottom_right, r.bottom_left, 0.0f});
    auto inner = [&](const Rect& rect, float inset) -> PixelRect {
        const float l = std::ceil((rect.x + inset) * scale) + 1.0f, t = std::ceil((rect.y + inset) * scale) + 1.0f;
        const float rt = std::floor((rect.right() - inset) * scale) - 1.0f;
        const float b = std::floor((rect.bottom() - inset) * scale) - 1.0f;
        if (!(rt > l && b > t) || !(l > -1.0e7f && rt < 1.0e7f && t > -1.0e7f && b < 1.0e7f)) return {};
        return {int(l), int(t), int(rt - l), int(b - t)};
    };
    PixelRect cover = inner(q.bounds.translated(offset.x, offset.y), round);
    if (clip) cover = cover.intersection(inner(*clip, 0.0f));
    return cover;
}

// Where a drawing command can put paint, in its own coordinates, before anti-aliasing.
Rect reach(const draw::Command& command) {
    if (auto* f = std::get_if<draw::FillPath>(&command)) return f->path.bounds();
    if (auto* s = std::get_if<draw::StrokePath>(&command)) {
        const Stroke& k = s->stroke;
        // A miter reaches out up to NanoVG's miter limit (10) half widths; a square cap √2.
        const float factor = k.join == LineJoin::Miter ? 10.0f : k.cap == LineCap::Square ? 1.5f : 1.0f;
        return s->path.bounds().expanded(0.5f * std::max(k.width, 0.0f) * factor);
    }
    if (auto* q = std::get_if<draw::FillQuad>(&command)) {
        Rect r = q->quad.bounds;
        const Shadow& sh = q->quad.shadow;
        if (sh.color.a > 0.0f) {
            const Rect shadow = r.translated(sh.offset.x, sh.offset.y).expanded(std::max(sh.blur, 0.5f));
            const float l = std::min(r.x, shadow.x), t = std::min(r.y, shadow.y);
            r = {l, t, std::max(r.right(), shadow.right()) - l, std::max(r.bottom(), shadow.bottom()) - t};
        }
        return r;
    }
    if (auto* t = std::get_if<draw::FillText>(&command)) {
        const TextStyle& s = t->style;
        const Size size = measure_text(t->text, s.font, s.size, s.line_height);
        const float x = s.align_x == HAlign::Left     ? t->anchor.x
                        : s.align_x == HAlign::Center ? t->anchor.x - size.width * 0.5f
                                                      : t->anchor.x - size.width;
        const float y = s.align_y == VAlign::Top      ? t->anchor.y
                        : s.align_y == VAlign::Center ? t->anchor.y - size.height * 0.5f
                                                      : t->anchor.y - size.height;
        // Glyphs overhang their advances a little, and reach up to nine tenths of the size above
        // and below the middle of their line, however low the line box.
        const float em = std::abs(s.size), line = em * s.line_height;
        const float top = std::min(y, y + 0.5f * line - 0.9f * em);
        const float bottom = std::max(y + size.height, y + size.height - 0.5f * line + 0.9f * em);
        return Rect{x - 0.25f * em, top, size.width + 0.5f * em, bottom - top};
    }
    return {};
}

void add_command(Hasher& h, const draw::Command& command) {
    h.word(command.index());
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, draw::FillPath>) h.add(c.path), h.add(c.paint);
            else if constexpr (std::is_same_v<T, draw::StrokePath>) h.add(c.path), h.add(c.stroke);
            else if constexpr (std::is_same_v<T, draw::FillQuad>) h.add(c.quad);
            else if constexpr (std::is_same_v<T, draw::FillText>) h.add(std::string_view(c.text)), h.add(c.anchor), h.add(c.style);
        },
        command);
}

bool touches(const PixelRect& a, const PixelRect& b) {
    // Rectangles a couple of pixels apart are painted as one.
    constexpr int kGap = 2;
    return a.x <= b.right() + kGap && b.x <= a.right() + kGap && a.y <= b.bottom() + kGap && b.y <= a.bottom() + kGap;
}

// Joins touching rectangles until no two touch. Each pass compares every rectangle with those kept
// so far: for a hundred or so.
void join_touching(std::vector<PixelRect>& rects) {
    for (bool merged = true; merged;) {
        merged = false;
        size_t kept = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            size_t k = 0;
            while (k < kept && !touches(rects[k], rects[i])) ++k;
            if (k == kept) {
                rects[kept++] = rects[i];
            } else {
                rects[k] = rects[k].united(rects[i]);
                merged = true;
            }
        }
        rects.resize(kept);
    }
}

// Gathers rectangles by their centres into about `cells` cells of a grid over their hull, one
// rectangle (the hull of those gathered) per cell: a coarser cover, at a cost linear in their number.
void gather_in_cells(std::vector<PixelRect>& rects, size_t cells) {
    PixelRect hull;
    for (const PixelRect& r : rects) hull = hull.united(r);
    // Square-ish cells: columns and rows in the hull's proportion.
    const double aspect = double(hull.width) / double(hull.height);
    const int columns = std::clamp(int(std::lround(std::sqrt(double(cells) * aspect))), 1, int(cells));
    const int rows = std::max(1, int(cells) / columns);
    std::vector<PixelRect> cell(size_t(columns * rows));
    for (const PixelRect& r : rects) {
        const long long cx = 2ll * (r.x - hull.x) + r.width, cy = 2ll * (r.y - hull.y) + r.height;
        const int column = int(std::min<long long>(cx * columns / (2ll * hull.width), columns - 1));
        const int row = int(std::min<long long>(cy * rows / (2ll * hull.height), rows - 1));
        PixelRect& c = cell[size_t(row * columns + column)];
        c = c.united(r);
    }
    rects.clear();
    for (const PixelRect& c : cell)
        if (!c.empty()) rects.push_back(c);
}

}  // namespace

std::vector<PixelRect> merge_regions(std::vector<PixelRect> rects, const PixelRect& target, size_t max_count) {
    max_count = std::max<size_t>(max_count, 1);
    std::vector<PixelRect> out;
    long long area = 0;
    for (const PixelRect& r : rects) {
        const PixelRect c = r.intersection(target);
        if (c.empty()) continue;
        out.push_back(c);
        area += c.area();
    }
    if (out.empty()) return out;
    // Damage over much of the window is painted whole.
    if (area * 2 >= target.area()) return {target};
    // Joining costs the square of the count or more: many rectangles (many small parts moving) are
    // first gathered per cell of a grid, finely, and once joined, coarsely if still many.
    constexpr size_t kFine = 128;
    if (out.size() > kFine) gather_in_cells(out, kFine);
    join_touching(out);
    if (out.size() > 2 * max_count) {
        gather_in_cells(out, 2 * max_count);
        join_touching(out);
    }
    // Too many left: join the two whose union adds the least area, until few enough.
    while (out.size() > max_count) {
        size_t bi = 0, bj = 1;
        long long best = LLONG_MAX;
        for (size_t i = 0; i < out.size(); ++i)
            for (size_t j = i + 1; j < out.size(); ++j) {
                const long long growth = out[i].united(out[j]).area() - out[i].area() - out[j].area();
                if (growth < best) best = growth, bi = i, bj = j;
            }
        out[bi] = out[bi].united(out[bj]);
        out.erase(out.begin() + long(bj));
        // The union may now touch others.
        join_touching(out);
    }
    return out;
}

std::vector<PixelRect> DamageTracker::record(Size logical, float scale, const std::function<void(Canvas&)>& draw) {
    const PixelRect target{0, 0, int(std::lround(logical.width * scale)), int(std::lround(logical.height * scale))};
    std::swap(items_, previous_items_);
    recording_.clear();
    {
        ScopedTextScale text_scale(scale);
        RecordingCanvas canvas(recording_);
        draw(canvas);
        analyse(scale, target);
    }
    const bool whole = !valid_ || !(target == target_) || scale != scale_;
    target_ = target;
    scale_ = scale;
    valid_ = true;
    if (target.empty()) return {};
    if (whole) return {target};
    return merge_regions(differences(), target);
}

void DamageTracker::analyse(float scale, const PixelRect& target) {
    struct State {
        Point offset;
        Rect clip;
        bool clipped = false;
        float alpha = 1.0f;
    };
    items_.clear();
    item_of_.assign(recording_.commands.size(), -1);
    group_of_.assign(recording_.commands.size(), Group{});
    std::vector<uint32_t> open_groups;
    std::vector<State> stack;
    State st;
    const float pixel = 1.0f / scale;
    for (size_t i = 0; i < recording_.commands.size(); ++i) {
        const draw::Command& c = recording_.commands[i];
        if (std::holds_alternative<draw::Save>(c)) {
            stack.push_back(st);
            open_groups.push_back(uint32_t(i));
        } else if (std::holds_alternative<draw::Restore>(c)) {
            if (!stack.empty()) st = stack.back(), stack.pop_back();
            if (!open_groups.empty()) {
                const uint32_t save = open_groups.back();
                open_groups.pop_back();
                group_of_[save].end = uint32_t(i);
                // What a group encloses, its enclosing group encloses too.
                if (!open_groups.empty())
                    group_of_[open_groups.back()].bounds = group_of_[open_groups.back()].bounds.united(group_of_[save].bounds);
            }
        } else if (auto* t = std::get_if<draw::Translate>(&c)) {
            st.offset = st.offset + Point{t->dx, t->dy};
        } else if (auto* k = std::get_if<draw::Clip>(&c)) {
            Rect r = k->rect.translated(st.offset.x, st.offset.y);
            r.width = std::max(r.width, 0.0f);
            r.height = std::max(r.height, 0.0f);
            st.clip = st.clipped ? st.clip.intersection(r) : r;
            st.clipped = true;
        } else if (auto* a = std::get_if<draw::Alpha>(&c)) {
            st.alpha *= std::clamp(a->alpha, 0.0f, 1.0f);
        } else if (is_drawing(c)) {
            Item it;
            it.command = uint32_t(i);
            it.offset = st.offset;
            it.clip = st.clip;
            it.clipped = st.clipped;
            it.alpha = st.alpha;
            Hasher h;
            add_command(h, c);
            h.add(st.offset), h.add(st.clipped), h.add(st.alpha);
            if (st.clipped) h.add(st.clip);
            it.hash = h.value();
            it.hash2 = h.second();
            // Anti-aliased edges reach about a pixel out; the clip's soft edge half a pixel.
            Rect r = reach(c).translated(st.offset.x, st.offset.y).expanded(2.0f * pixel);
            if (st.clipped) r = r.intersection(st.clip.expanded(pixel));
            it.bounds = to_pixels(r, scale).intersection(target);
            it.cover = opaque_cover(c, st.offset, st.clipped ? &st.clip : nullptr, st.alpha, scale);
            item_of_[i] = int32_t(items_.size());
            items_.push_back(it);
            if (!open_groups.empty()) group_of_[open_groups.back()].bounds = group_of_[open_groups.back()].bounds.united(it.bounds);
        }
    }
    // A group left open runs to the end, inside the groups open around it.
    for (size_t k = open_groups.size(); k-- > 0;) {
        group_of_[open_groups[k]].end = uint32_t(recording_.commands.size());
        if (k > 0) group_of_[open_groups[k - 1]].bounds = group_of_[open_groups[k - 1]].bounds.united(group_of_[open_groups[k]].bounds);
    }
}

bool DamageTracker::same(const Item& a, const Item& b) {
    return a.hash == b.hash && a.hash2 == b.hash2 && a.offset == b.offset && a.clipped == b.clipped &&
           (!a.clipped || a.clip == b.clip) && a.alpha == b.alpha;
}

std::vector<PixelRect> DamageTracker::differences() {
    const std::vector<Item>& before = previous_items_;
    const std::vector<Item>& after = items_;
    std::vector<char>& kept_before = scratch_.kept_before;
    std::vector<char>& kept_after = scratch_.kept_after;
    kept_before.assign(before.size(), 0);
    kept_after.assign(after.size(), 0);
    auto equal = [&](size_t i, size_t j) { return same(before[i], after[j]); };
    auto keep = [&](size_t i, size_t j) { kept_before[i] = kept_after[j] = 1; };

    // Matches the runs [b0, b1) and [a0, a1) from both ends; when as long, also place by place.
    auto match_gap = [&](size_t b0, size_t b1, size_t a0, size_t a1) {
        while (b0 < b1 && a0 < a1 && equal(b0, a0)) keep(b0++, a0++);
        while (b0 < b1 && a0 < a1 && equal(b1 - 1, a1 - 1)) keep(--b1, --a1);
        if (b1 - b0 == a1 - a0)
            for (; b0 < b1; ++b0, ++a0)
                if (equal(b0, a0)) keep(b0, a0);
    };

    // Commands drawn once in each frame anchor the matching (kept in order, the longest such
    // sequence); the runs between anchors match from their ends. The counts live in an open
    // addressed table kept between frames; a slot belongs to this frame when it carries this
    // frame's stamp, so the table is not cleared for each frame.
    std::vector<Seen>& table = scratch_.seen;
    size_t capacity = 16;
    while (capacity < 2 * (before.size() + after.size())) capacity *= 2;
    if (table.size() != capacity || ++scratch_.stamp == 0) {
        table.assign(capacity, Seen{});
        scratch_.stamp = 1;
    }
    const uint32_t stamp = scratch_.stamp;
    auto slot = [&](uint64_t hash) -> Seen& {
        size_t i = size_t((hash * 0x9e3779b97f4a7c15ull) >> 32) & (capacity - 1);
        while (table[i].stamp == stamp && table[i].hash != hash) i = (i + 1) & (capacity - 1);
        if (table[i].stamp != stamp) {
            table[i] = Seen{};
            table[i].stamp = stamp;
            table[i].hash = hash;
        }
        return table[i];
    };
    for (size_t i = 0; i < before.size(); ++i) {
        Seen& e = slot(before[i].hash);
        ++e.before_count;
        e.before_at = uint32_t(i);
    }
    for (size_t j = 0; j < after.size(); ++j) {
        Seen& e = slot(after[j].hash);
        ++e.after_count;
        e.after_at = uint32_t(j);
    }
    std::vector<std::pair<uint32_t, uint32_t>>& anchors = scratch_.anchors;
    anchors.clear();
    for (size_t i = 0; i < before.size(); ++i) {
        const Seen& e = slot(before[i].hash);
        if (e.before_count == 1 && e.after_count == 1 && equal(i, e.after_at)) anchors.push_back({uint32_t(i), e.after_at});
    }
    // The longest run of anchors increasing in the new frame too (patience sorting).
    std::vector<size_t>& tails = scratch_.tails;
    std::vector<size_t>& previous = scratch_.previous;
    tails.clear();
    previous.assign(anchors.size(), SIZE_MAX);
    for (size_t k = 0; k < anchors.size(); ++k) {
        auto it = std::lower_bound(tails.begin(), tails.end(), anchors[k].second,
                                   [&](size_t t, uint32_t v) { return anchors[t].second < v; });
        if (it != tails.begin()) previous[k] = *(it - 1);
        if (it == tails.end()) tails.push_back(k);
        else *it = k;
    }
    // Walked back from its end, the run is matched gap by gap from the last anchor to the first.
    size_t b_end = before.size(), a_end = after.size();
    for (size_t k = tails.empty() ? SIZE_MAX : tails.back(); k != SIZE_MAX; k = previous[k]) {
        const auto [i, j] = anchors[k];
        match_gap(i + 1, b_end, j + 1, a_end);
        keep(i, j);
        b_end = i;
        a_end = j;
    }
    match_gap(0, b_end, 0, a_end);

    std::vector<PixelRect> damage;
    for (size_t i = 0; i < before.size(); ++i)
        if (!kept_before[i]) damage.push_back(before[i].bounds);
    for (size_t j = 0; j < after.size(); ++j)
        if (!kept_after[j]) damage.push_back(after[j].bounds);
    return damage;
}

void DamageTracker::replay(Canvas& canvas, const PixelRect& region) const {
    // Everything drawn before the last command that paints the whole region opaque is hidden.
    size_t first_item = 0;
    for (size_t k = items_.size(); k-- > 0;)
        if (items_[k].cover.intersection(region) == region) {
            first_item = k;
            break;
        }
    for (size_t i = 0; i < recording_.commands.size(); ++i) {
        const draw::Command& c = recording_.commands[i];
        if (std::holds_alternative<draw::Save>(c) && !group_of_[i].bounds.intersects(region)) {
            // Nothing inside reaches the region, and the state after the group is the state before.
            i = group_of_[i].end;
            continue;
        }
        const int32_t item = item_of_[i];
        if (item >= 0 && (size_t(item) < first_item || !items_[size_t(item)].bounds.intersects(region))) continue;
        draw_command(canvas, c);
    }
}

}  // namespace ui

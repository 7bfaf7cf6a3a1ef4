/*
 * Works out sizes and positions for a tree of nodes: limits travel down to the children, and the
 * sizes they choose travel back up. The limit operations leave the source untouched and return a
 * changed copy, so they can be chained. Both container functions narrow the incoming limits by
 * their own lengths, lay out children through a callback, resolve their own size from what came
 * back and only then position the children relative to themselves.
 */
#include "toolkit/ui/layout.h"

#include <algorithm>
#include <cmath>

namespace ui {

// The lower bound wins when the bounds cross, because the max is applied last. A NaN value also
// yields lo.
static float clampf(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

// A fixed length sets minimum and maximum to the same clamped value: 300 within 0 to 200 gives
// exactly 200. A fill length changes nothing, so a compression flag inherited from the parent
// stays in force.
Limits Limits::width(Length l) const {
    Limits r = *this;
    if (l.kind() == Length::Kind::Fixed) {
        float w = clampf(l.value(), min_.width, max_.width);
        r.min_.width = r.max_.width = w;
        r.compress_w_ = false;
    } else if (l.is_shrink()) {
        r.compress_w_ = true;
    }
    return r;
}

Limits Limits::height(Length l) const {
    Limits r = *this;
    if (l.kind() == Length::Kind::Fixed) {
        float h = clampf(l.value(), min_.height, max_.height);
        r.min_.height = r.max_.height = h;
        r.compress_h_ = false;
    } else if (l.is_shrink()) {
        r.compress_h_ = true;
    }
    return r;
}

// Can tighten the maximum but never raise it or push it below the minimum: with limits 50 to 200,
// asking for 30 gives 50 and asking for 500 leaves 200.
Limits Limits::max_width(float w) const {
    Limits r = *this;
    r.max_.width = clampf(w, min_.width, max_.width);
    return r;
}

Limits Limits::max_height(float h) const {
    Limits r = *this;
    r.max_.height = clampf(h, min_.height, max_.height);
    return r;
}

Limits Limits::compress(bool width, bool height) const {
    Limits r = *this;
    r.compress_w_ = width;
    r.compress_h_ = height;
    return r;
}

Limits Limits::loose() const {
    Limits r = *this;
    r.min_ = {};
    return r;
}

// Takes the padding off both bounds, so the result describes the space inside it. Each bound stops
// at zero when the padding is larger than the space, and an infinite maximum stays infinite.
Limits Limits::shrink(const Padding& p) const {
    Limits r = *this;
    r.min_.width = std::max(0.0f, min_.width - p.horizontal());
    r.min_.height = std::max(0.0f, min_.height - p.vertical());
    r.max_.width = std::max(0.0f, max_.width - p.horizontal());
    r.max_.height = std::max(0.0f, max_.height - p.vertical());
    return r;
}

static float resolve_axis(Length l, float intrinsic, float lo, float hi, bool compressed) {
    switch (l.kind()) {
        case Length::Kind::Fixed: return clampf(l.value(), lo, hi);
        case Length::Kind::Fill:
            // Filling an unbounded axis would give an infinite size, so there, as on a compressed
            // axis, the content size is used instead.
            if (!compressed && std::isfinite(hi)) return hi;
            return clampf(intrinsic, lo, hi);
        case Length::Kind::Shrink: return clampf(intrinsic, lo, hi);
    }
    return lo;
}

float Limits::resolve_width(Length width, float intrinsic) const {
    return resolve_axis(width, intrinsic, min_.width, max_.width, compress_w_);
}

float Limits::resolve_height(Length height, float intrinsic) const {
    return resolve_axis(height, intrinsic, min_.height, max_.height, compress_h_);
}

Size Limits::resolve(Length width, Length height, Size intrinsic) const {
    return {resolve_width(width, intrinsic.width), resolve_height(height, intrinsic.height)};
}

namespace {
// Maps width and height to main and cross, so the passes below serve rows and columns alike. In a
// column, pack(10, 30) yields width 30 and height 10.
struct AxisView {
    Axis axis;
    float main(Size s) const { return axis == Axis::Horizontal ? s.width : s.height; }
    float cross(Size s) const { return axis == Axis::Horizontal ? s.height : s.width; }
    Length main(const Lengths& l) const { return axis == Axis::Horizontal ? l.width : l.height; }
    Length cross(const Lengths& l) const { return axis == Axis::Horizontal ? l.height : l.width; }
    Size pack(float main, float cross) const { return axis == Axis::Horizontal ? Size{main, cross} : Size{cross, main}; }
};
}  // namespace

// Each child is laid out exactly once, in one of three passes chosen by its fill factors and the
// container's compression. The callback is therefore not called in index order, and must rely on
// the index it is given rather than on call order.
Node flex_layout(const FlexSpec& flex, const Limits& outer, std::span<const Lengths> sizes,
                 const std::function<Node(size_t, const Limits&)>& layout_child) {
    const AxisView ax{flex.axis};
    // The container's own lengths must be applied before the padding is removed, since they
    // include it. A fixed width of 100 with 10 of padding on each side leaves 80 for the children.
    const Limits limits = outer.width(flex.width).height(flex.height).shrink(flex.padding);
    const size_t n = sizes.size();
    // The zero check keeps n - 1 from wrapping around for an empty container.
    const float total_spacing = flex.spacing * float(n > 0 ? n - 1 : 0);
    const bool main_compressed =
        flex.axis == Axis::Horizontal ? limits.compressed_width() : limits.compressed_height();
    const bool cross_compressed =
        flex.axis == Axis::Horizontal ? limits.compressed_height() : limits.compressed_width();
    const float max_cross = ax.cross(limits.max());
    // Children see the main axis compressed when this element shrinks along it.
    const bool child_compress_w = flex.axis == Axis::Horizontal ? main_compressed : false;
    // The cross axis is never compressed for children. One that fills it is handed the wanted
    // extent as its maximum, and a compression flag would make it fall back to its content size.
    const bool child_compress_h = flex.axis == Axis::Vertical ? main_compressed : false;

    std::vector<Node> nodes(n);
    float available = ax.main(limits.max()) - total_spacing;
    // A bounded, uncompressed cross axis starts at its full extent, so children align within all
    // of it. Otherwise the extent starts at zero and grows to the largest child.
    float cross = cross_compressed || !std::isfinite(max_cross) ? 0.0f : max_cross;
    uint32_t fill_sum = 0;
    bool some_fill_cross = false;

    auto child_limits = [&](float max_main, float max_cross_now) {
        // The space left may have gone negative after large children or spacing; later children
        // then get a maximum of zero.
        Size mx = ax.pack(std::max(0.0f, max_main), max_cross_now);
        return Limits({}, mx).compress(child_compress_w, child_compress_h);
    };

    // Pass 1: children that do not fill the main axis (all of them when it is compressed). When
    // the cross axis shrinks, children that fill it wait until the cross extent is known.
    for (size_t i = 0; i < n; ++i) {
        uint16_t fill_main = ax.main(sizes[i]).fill_factor();
        uint16_t fill_cross = ax.cross(sizes[i]).fill_factor();
        if ((main_compressed || fill_main == 0) && (!cross_compressed || fill_cross == 0)) {
            nodes[i] = layout_child(i, child_limits(available, max_cross));
            // Earlier children claim space first, so each later one is offered only the rest.
            available -= ax.main(nodes[i].size());
            cross = std::max(cross, ax.cross(nodes[i].size()));
        } else {
            // Without main-axis compression, every child with a nonzero main factor lands here, so
            // fill_sum covers exactly the children of pass 3. Its test for the last child depends
            // on that.
            if (!main_compressed) fill_sum += fill_main;
            some_fill_cross = some_fill_cross || fill_cross != 0;
        }
    }
    // Pass 2: in a shrinking cross axis, the cross-filling children take the extent found so far.
    if (cross_compressed && some_fill_cross) {
        for (size_t i = 0; i < n; ++i) {
            uint16_t fill_main = ax.main(sizes[i]).fill_factor();
            uint16_t fill_cross = ax.cross(sizes[i]).fill_factor();
            if ((main_compressed || fill_main == 0) && fill_cross != 0) {
                nodes[i] = layout_child(i, child_limits(available, cross));
                available -= ax.main(nodes[i].size());
            }
        }
    }
    // Pass 3: the main-axis fill children share what remains by portion.
    const float remaining = std::max(0.0f, available);
    if (!main_compressed && fill_sum > 0) {
        float used = 0.0f;
        uint32_t portions_done = 0;
        for (size_t i = 0; i < n; ++i) {
            uint16_t fill_main = ax.main(sizes[i]).fill_factor();
            if (fill_main == 0) continue;
            // Whole pixels per child: each ends at the whole pixel below its share of the running
            // total, so the rounding rest is spread a pixel at a time over the row instead of
            // piling up in one child. The last one takes what is left below a pixel.
            portions_done += fill_main;
            // With 101 left and three children of portion 1, the ends are 33, 67 and 101, giving
            // shares of 33, 34 and 34. Measuring ends from the start keeps rounding errors from
            // adding up.
            const float end = portions_done == fill_sum
                                  ? remaining
                                  : float(std::floor(double(remaining) * portions_done / fill_sum));
            // With unbounded space, subtracting one end from the next would be infinity minus
            // infinity, which is NaN. Each child is offered the whole infinite extent instead.
            float share = std::isfinite(remaining) ? end - used : remaining;
            used = end;
            // A child that also fills across takes the extent found so far when it shrinks.
            float cross_max = cross_compressed && ax.cross(sizes[i]).is_fill() ? cross : max_cross;
            // Equal minimum and maximum hold the child to its share. For an infinite share the
            // minimum is zero, so that the child can settle on its content size.
            Size mn = ax.pack(std::isfinite(share) ? share : 0.0f, 0.0f);
            Size mx = ax.pack(share, cross_max);
            nodes[i] = layout_child(i, Limits(mn, mx).compress(false, false));
            cross = std::max(cross, ax.cross(nodes[i].size()));
        }
    }

    // Place along the main axis and align across.
    float main = flex.axis == Axis::Horizontal ? flex.padding.left : flex.padding.top;
    const float cross_start = flex.axis == Axis::Horizontal ? flex.padding.top : flex.padding.left;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) main += flex.spacing;
        float off = align_offset(flex.align_items, cross, ax.cross(nodes[i].size()));
        if (flex.axis == Axis::Horizontal)
            nodes[i].move_to({main, cross_start + off});
        else
            nodes[i].move_to({cross_start + off, main});
        main += ax.main(nodes[i].size());
    }
    float main_start = flex.axis == Axis::Horizontal ? flex.padding.left : flex.padding.top;
    // The running position began after the leading padding, so that is subtracted to get the
    // content length, spacing included. The limits used next exclude padding too; it is added back
    // only after resolving. A fixed 100 with 20 of padding in total resolves to 80 and ends at 100
    // again.
    Size intrinsic = ax.pack(main - main_start, cross);
    Size inner = limits.resolve(flex.width, flex.height, intrinsic);
    Size size{inner.width + flex.padding.horizontal(), inner.height + flex.padding.vertical()};
    return Node(size, std::move(nodes));
}

// Unlike in a row or column, the limits used for resolving still include the padding, so it is
// added to the content size beforehand and not afterwards.
Node padded_layout(const Limits& outer, Length width, Length height, const Padding& padding, Alignment align_x,
                   Alignment align_y, const std::function<Node(const Limits&)>& layout_child) {
    const Limits limits = outer.width(width).height(height);
    // Dropping the minimums lets the content be smaller than the box, which leaves room to align
    // it. The compression flags survive, so filling content in a shrinking box takes its own size.
    Node content = layout_child(limits.shrink(padding).loose());
    Size intrinsic{content.size().width + padding.horizontal(), content.size().height + padding.vertical()};
    Size size = limits.resolve(width, height, intrinsic);
    float inner_w = std::max(0.0f, size.width - padding.horizontal());
    float inner_h = std::max(0.0f, size.height - padding.vertical());
    content.move_to({padding.left + align_offset(align_x, inner_w, content.size().width),
                     padding.top + align_offset(align_y, inner_h, content.size().height)});
    // Building the vector from a braced list would copy the content with its whole subtree;
    // push_back moves it.
    std::vector<Node> kids;
    kids.push_back(std::move(content));
    return Node(size, std::move(kids));
}

}  // namespace ui

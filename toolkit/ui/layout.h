#pragma once
// Lengths, limits and the layout tree.
//
// Rules:
// - A length is Fixed (pixels), Fill (= FillPortion(1)), FillPortion(n) or Shrink (as small as the
//   content).
// - Limits hold a minimum and a maximum size, and per axis a compression flag. A fill length
//   resolves to the maximum, unless the axis is compressed, where it acts like Shrink. An element
//   whose length is Shrink compresses that axis for its children; a Fixed length lifts it.
// - A row or column lays out its children that are not fill along its main axis first, then shares
//   what remains among the fill children by their portions. Across, the children are aligned in
//   the largest child's extent, or in the whole extent when the container fills that axis.
// - A container, row or column whose length is Shrink becomes the fill length of a child that fills
//   that axis (it "encloses" the child), unless the length is set explicitly afterwards.
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "toolkit/ui/geometry.h"

namespace ui {

class Length {
public:
    enum class Kind : uint8_t { Fixed, Fill, Shrink };

    constexpr Length() = default;
    constexpr Length(float pixels) : kind_(Kind::Fixed), value_(pixels) {}
    static constexpr Length fixed(float px) { return Length(px); }
    static constexpr Length fill() { Length l; l.kind_ = Kind::Fill; l.portion_ = 1; return l; }
    static constexpr Length fill_portion(uint16_t n) { Length l; l.kind_ = Kind::Fill; l.portion_ = n; return l; }
    static constexpr Length shrink() { return Length(); }

    Kind kind() const { return kind_; }
    bool is_fill() const { return kind_ == Kind::Fill && portion_ > 0; }
    bool is_shrink() const { return kind_ == Kind::Shrink; }
    float value() const { return value_; }
    // The share of remaining space this length takes: its portion when it fills, else 0.
    uint16_t fill_factor() const { return kind_ == Kind::Fill ? portion_ : 0; }
    // A shrinking length takes on the fill of a child it holds.
    Length enclose(Length child) const { return kind_ == Kind::Shrink && child.is_fill() ? child : *this; }

    friend bool operator==(const Length&, const Length&) = default;

private:
    Kind kind_ = Kind::Shrink;
    float value_ = 0.0f;
    uint16_t portion_ = 0;
};

inline constexpr Length kFill = Length::fill();
inline constexpr Length kShrink = Length::shrink();

struct Lengths {
    Length width;
    Length height;
};

class Limits {
public:
    static constexpr float kInfinite = std::numeric_limits<float>::infinity();

    Limits() = default;
    Limits(Size min, Size max) : min_(min), max_(max) {}

    Size min() const { return min_; }
    Size max() const { return max_; }
    bool compressed_width() const { return compress_w_; }
    bool compressed_height() const { return compress_h_; }

    // Narrowed by an element's own lengths.
    Limits width(Length l) const;
    Limits height(Length l) const;
    Limits max_width(float w) const;
    Limits max_height(float h) const;
    Limits compress(bool width, bool height) const;
    // Minimums dropped to zero.
    Limits loose() const;
    Limits shrink(const Padding& p) const;

    // The size an element of these lengths takes whose content wants `intrinsic`.
    Size resolve(Length width, Length height, Size intrinsic) const;
    float resolve_width(Length width, float intrinsic) const;
    float resolve_height(Length height, float intrinsic) const;

private:
    Size min_;
    Size max_{kInfinite, kInfinite};
    bool compress_w_ = false;
    bool compress_h_ = false;
};

// Bounds relative to the parent node, and the children.
struct Node {
    Rect bounds;
    std::vector<Node> children;

    Node() = default;
    explicit Node(Size size) : bounds{0, 0, size.width, size.height} {}
    Node(Size size, std::vector<Node> kids) : bounds{0, 0, size.width, size.height}, children(std::move(kids)) {}
    Size size() const { return bounds.size(); }
    Node& move_to(Point p) { bounds.x = p.x; bounds.y = p.y; return *this; }
};

// A node placed in the window: absolute bounds.
class Layout {
public:
    Layout(const Node& node, Point origin) : node_(&node), origin_(origin) {}
    Rect bounds() const { return node_->bounds.translated(origin_.x, origin_.y); }
    size_t child_count() const { return node_->children.size(); }
    Layout child(size_t i) const {
        Rect b = bounds();
        return Layout(node_->children[i], {b.x, b.y});
    }
    // The same node shifted, e.g. by a scroll offset.
    Layout translated(float dx, float dy) const { return Layout(*node_, {origin_.x + dx, origin_.y + dy}); }
    const Node& node() const { return *node_; }

private:
    const Node* node_;
    Point origin_;
};

enum class Axis : uint8_t { Horizontal, Vertical };

struct FlexSpec {
    Axis axis = Axis::Horizontal;
    Length width;
    Length height;
    Padding padding;
    float spacing = 0.0f;
    Alignment align_items = Alignment::Start;
};

// Lays out a row (horizontal) or column (vertical). `layout_child(i, limits)` lays out child i.
Node flex_layout(const FlexSpec& flex, const Limits& limits, std::span<const Lengths> child_sizes,
                 const std::function<Node(size_t, const Limits&)>& layout_child);

// A box around one child (container, button): the child aligned inside the padding.
Node padded_layout(const Limits& limits, Length width, Length height, const Padding& padding, Alignment align_x,
                   Alignment align_y, const std::function<Node(const Limits&)>& layout_child);

// A leaf of the given lengths whose content wants `intrinsic`.
inline Node leaf_layout(const Limits& limits, Length width, Length height, Size intrinsic) {
    return Node(limits.width(width).height(height).resolve(width, height, intrinsic));
}

}  // namespace ui

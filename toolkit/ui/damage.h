#pragma once
// Frames drawn only where they changed. Each frame is recorded (the recording canvas), every
// drawing command together with the translation, clip and alpha it was drawn under; the commands
// of the new frame are matched in order with those of the last one (equal: the same 128-bit hash of
// the command and of what it was drawn under), and where a command of either frame found no equal
// partner, its bounds are damage. A pixel that no unmatched command reaches
// is drawn by the same commands in the same order in both frames, so it keeps its colour: painting
// the damage over a retained image of the last frame, with everything that reaches it, gives the
// full frame.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "toolkit/ui/recording.h"

namespace ui {

class DamageTracker {
public:
    // Records the next frame, drawn by `draw` in logical coordinates over `logical` at `scale`, and
    // returns where it differs from the last one: a few rectangles, none when nothing changed.
    // The first frame, a frame of another size or scale and the frame after `invalidate` are the
    // whole target.
    std::vector<PixelRect> record(Size logical, float scale, const std::function<void(Canvas&)>& draw);
    // Draws the commands of the last recorded frame that can reach `region`, in order, through
    // `canvas` (in the window's logical coordinates); those hidden there by a later opaque quad
    // that covers the whole region are passed over.
    void replay(Canvas& canvas, const PixelRect& region) const;
    // The next frame is drawn whole (the retained image was lost).
    void invalidate() { valid_ = false; }
    // The last frame's whole target.
    PixelRect target() const { return target_; }

private:
    // A drawing command with what it was drawn under.
    struct Item {
        uint32_t command = 0;
        uint64_t hash = 0, hash2 = 0;
        Point offset;
        Rect clip;
        bool clipped = false;
        float alpha = 1.0f;
        PixelRect bounds;
        // Pixels the command certainly paints opaque, hiding whatever was drawn there before.
        PixelRect cover;
    };
    void analyse(float scale, const PixelRect& target);
    static bool same(const Item& a, const Item& b);
    // The bounds of the drawing commands of either frame that found no equal partner in the other.
    std::vector<PixelRect> differences();

    Recording recording_;
    std::vector<Item> items_, previous_items_;
    // Per command of `recording_`: the item of a drawing command, or -1.
    std::vector<int32_t> item_of_;
    // Per Save command: the index of its Restore (or the end) and the bounds of what it encloses,
    // so a replay passes over groups that miss its region.
    struct Group {
        uint32_t end = 0;
        PixelRect bounds;
    };
    std::vector<Group> group_of_;
    // What `differences` works in, kept between frames so that a frame allocates little.
    struct Seen {
        uint64_t hash = 0;
        uint32_t before_count = 0, after_count = 0;
        uint32_t before_at = 0, after_at = 0;
        uint32_t stamp = 0;  // the frame the slot belongs to; 0: none
    };
    struct Scratch {
        std::vector<Seen> seen;
        std::vector<char> kept_before, kept_after;
        std::vector<std::pair<uint32_t, uint32_t>> anchors;
        std::vector<size_t> tails, previous;
        uint32_t stamp = 0;
    } scratch_;
    PixelRect target_;
    float scale_ = 0.0f;
    bool valid_ = false;
};

// Joins rectangles into at most `max_count` disjoint-ish ones that cover them all, each clipped to
// `target`; overlapping or touching rectangles become one. Its cost grows linearly with the count:
// hundreds or thousands of rectangles are first gathered per cell of a grid over them, so their cover
// is coarser.
std::vector<PixelRect> merge_regions(std::vector<PixelRect> rects, const PixelRect& target, size_t max_count = 16);

}  // namespace ui

/*
 * Moves a caret through a UTF-8 string and edits around it. The value, caret and anchor belong to
 * the caller and are held by reference, so each change shows there at once. Positions are byte
 * offsets. Insertions and deletions remove a selection first; movements either collapse the
 * selection or go through one helper that sets, keeps or drops the anchor.
 */
#include "toolkit/ui/text_editing.h"

#include <algorithm>

namespace ui {

static bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Steps back over continuation bytes to a lead byte: in "aé" (61 C3 A9), 3 goes to 2 and then to
// 1. `i` must not exceed the size.
size_t previous_boundary(std::string_view s, size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && is_continuation((unsigned char)s[i])) --i;
    return i;
}

size_t next_boundary(std::string_view s, size_t i) {
    if (i >= s.size()) return s.size();
    ++i;
    while (i < s.size() && is_continuation((unsigned char)s[i])) ++i;
    return i;
}

bool is_printable(std::string_view text) {
    if (text.empty()) return false;
    // Unsigned, so that UTF-8 bytes from 0x80 up pass; as negative chars they would compare below
    // 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

TextEditor::TextEditor(std::string& value, size_t& caret, std::optional<size_t>& anchor)
    : value_(value), caret_(caret), anchor_(anchor) {
    // The value may have changed since the caret was placed.
    caret_ = std::min(caret_, value_.size());
    while (caret_ > 0 && caret_ < value_.size() && is_continuation((unsigned char)value_[caret_])) --caret_;
    if (anchor_ && *anchor_ > value_.size()) anchor_ = value_.size();
}

std::optional<std::pair<size_t, size_t>> TextEditor::selection() const {
    if (!anchor_ || *anchor_ == caret_) return std::nullopt;
    return std::pair{std::min(*anchor_, caret_), std::max(*anchor_, caret_)};
}

// The range is read before the anchor is reset, as it depends on it. False tells the caller that
// nothing was erased, so it may delete one character instead.
bool TextEditor::delete_selection() {
    auto sel = selection();
    anchor_.reset();
    if (!sel) return false;
    value_.erase(sel->first, sel->second - sel->first);
    caret_ = sel->first;
    return true;
}

void TextEditor::insert(std::string_view text) {
    delete_selection();
    value_.insert(caret_, text);
    caret_ += text.size();
}

void TextEditor::backspace() {
    if (delete_selection() || caret_ == 0) return;
    size_t from = previous_boundary(value_, caret_);
    value_.erase(from, caret_ - from);
    caret_ = from;
}

void TextEditor::delete_forward() {
    if (delete_selection() || caret_ >= value_.size()) return;
    size_t to = next_boundary(value_, caret_);
    value_.erase(caret_, to - caret_);
}

void TextEditor::collapse_or_extend(size_t to, bool select) {
    if (select) {
        // The old caret becomes the fixed end, so this has to precede the move.
        if (!anchor_) anchor_ = caret_;
    } else {
        anchor_.reset();
    }
    caret_ = to;
}

void TextEditor::move_left(bool select) {
    auto sel = selection();
    // Collapsing takes no further step: with [2, 5) selected, the caret lands on 2.
    if (sel && !select) { anchor_.reset(); caret_ = sel->first; return; }
    collapse_or_extend(previous_boundary(value_, caret_), select);
}

void TextEditor::move_right(bool select) {
    auto sel = selection();
    if (sel && !select) { anchor_.reset(); caret_ = sel->second; return; }
    collapse_or_extend(next_boundary(value_, caret_), select);
}

void TextEditor::move_home(bool select) { collapse_or_extend(0, select); }
void TextEditor::move_end(bool select) { collapse_or_extend(value_.size(), select); }

void TextEditor::select_all() {
    anchor_ = 0;
    caret_ = value_.size();
}

void TextEditor::place(size_t byte, bool select) { collapse_or_extend(std::min(byte, value_.size()), select); }

}  // namespace ui

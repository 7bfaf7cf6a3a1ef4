#pragma once
// Editing a one-line UTF-8 text: a caret and an optional selection, moved and edited a whole
// character at a time.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ui {

class TextEditor {
public:
    TextEditor(std::string& value, size_t& caret, std::optional<size_t>& anchor);

    // The selected byte range [first, second), or nothing.
    std::optional<std::pair<size_t, size_t>> selection() const;
    void insert(std::string_view text);  // replaces the selection
    void backspace();
    void delete_forward();
    void move_left(bool select);
    void move_right(bool select);
    void move_home(bool select);
    void move_end(bool select);
    void select_all();
    void place(size_t byte, bool select);

private:
    void collapse_or_extend(size_t to, bool select);
    bool delete_selection();

    std::string& value_;
    size_t& caret_;
    std::optional<size_t>& anchor_;
};

// Byte index of the character boundary before / after `i`.
size_t previous_boundary(std::string_view s, size_t i);
size_t next_boundary(std::string_view s, size_t i);
// Whether a typed text may be inserted (no control characters).
bool is_printable(std::string_view text);

}  // namespace ui

/*
 * Creates the shared note input and serves the editor's side of it, queueing packed events and
 * unpacking the held set into flags.
 */
#include "src/engine/note_input.h"

namespace vorlix {

std::shared_ptr<NoteInput> create_note_input() { return std::make_shared<NoteInput>(); }

void push_note_event(NoteInput& input, PackedNoteEvent event) {
    std::lock_guard lock(input.mutex);
    input.queue.push_back(event);
}

std::array<bool, 128> held_note_flags(const NoteInput& input) {
    // The words are loaded separately, so a change between the loads may show in one half only.
    const uint64_t low = input.held.word(0);
    const uint64_t high = input.held.word(1);
    std::array<bool, 128> flags{};
    for (int n = 0; n < 64; ++n) {
        flags[size_t(n)] = ((low >> n) & 1u) != 0;
        flags[size_t(n + 64)] = ((high >> n) & 1u) != 0;
    }
    return flags;
}

}  // namespace vorlix

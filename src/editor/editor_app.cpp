/*
 * Forwards the toolkit's calls to free functions that all work on the one state the editor owns.
 */
#include "src/editor/editor_app.h"

#include "src/editor/editor_update.h"
#include "src/editor/root_view.h"

namespace vorlix {

// Runs while state_ is still alive, as members are destroyed only after the destructor's body.
VorlixEditor::~VorlixEditor() {
    end_open_gestures(state_);
    release_held_keys(state_.shell);
}

ui::Task VorlixEditor::update(EditorMessage message) { return update_editor(state_, std::move(message)); }

ui::Element<EditorMessage> VorlixEditor::view(ui::Size window) const { return view_editor(state_, window); }

std::vector<ui::Subscription<EditorMessage>> VorlixEditor::subscriptions() const { return editor_subscriptions(state_); }

void VorlixEditor::rebuilt() { settle_open_gestures(state_); }

}  // namespace vorlix

#pragma once
// The editor application as the toolkit runs it: the state, the update, the view and the
// subscriptions. GUI thread.
#include "src/editor/editor_state.h"
#include "toolkit/ui/runtime.h"

namespace vorlix {

class VorlixEditor final : public ui::Program<EditorMessage> {
public:
    explicit VorlixEditor(VorlixGui state) : state_(std::move(state)) {}
    // Closing ends every gesture a widget left open.
    ~VorlixEditor() override;

    ui::Task update(EditorMessage message) override;
    ui::Element<EditorMessage> view(ui::Size window) const override;
    std::vector<ui::Subscription<EditorMessage>> subscriptions() const override;
    // Sends the Ends that widgets dropped by the rebuild still owe.
    void rebuilt() override;

    VorlixGui& state() { return state_; }
    const VorlixGui& state() const { return state_; }

private:
    VorlixGui state_;
};

}  // namespace vorlix

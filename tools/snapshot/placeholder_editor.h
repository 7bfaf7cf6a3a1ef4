#pragma once
// The editor until the real one exists: the title and a button that steps one parameter through
// host gestures (begin, set, end). Its value text follows the host at every tick.
#include <string>

#include "framework/editor/editor.h"
#include "framework/params/param.h"
#include "toolkit/ui/ui.h"

namespace vorlix {

enum class PlaceholderMessage { Step, Tick, Resized };

class PlaceholderEditor final : public ui::Program<PlaceholderMessage> {
public:
    PlaceholderEditor(plug::EditorContext& context, const plug::Param& param);

    ui::Task update(PlaceholderMessage message) override;
    ui::Element<PlaceholderMessage> view(ui::Size window) const override;
    std::vector<ui::Subscription<PlaceholderMessage>> subscriptions() const override;

private:
    plug::EditorContext& context_;
    const plug::Param& param_;
    std::string value_text_;
};

// The normalised value a step moves to: up by a quarter, back to 0 after the top.
float next_placeholder_value(float normalized);

}  // namespace vorlix

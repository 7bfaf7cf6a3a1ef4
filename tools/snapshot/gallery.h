#pragma once
// A view of every built-in widget, for looking at the toolkit.
#include "toolkit/ui/ui.h"

namespace snapshot {

enum class GalleryMessage { Pressed, Picked, Typed };

class Gallery final : public ui::Program<GalleryMessage> {
public:
    ui::Task update(GalleryMessage) override { return ui::Task::none(); }
    ui::Element<GalleryMessage> view(ui::Size window) const override;
};

}  // namespace snapshot

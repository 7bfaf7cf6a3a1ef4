#pragma once
#include "toolkit/ui/backend/nanovg_api.h"
#include "toolkit/ui/text.h"

namespace ui {

// A NanoVG context with the embedded fonts and no renderer, for measuring text.
class HeadlessNanoVG {
public:
    HeadlessNanoVG();
    ~HeadlessNanoVG();
    HeadlessNanoVG(const HeadlessNanoVG&) = delete;
    HeadlessNanoVG& operator=(const HeadlessNanoVG&) = delete;

    NVGcontext* get() const { return vg_; }
    static HeadlessNanoVG& for_this_thread();

private:
    NVGcontext* vg_ = nullptr;
};

}  // namespace ui

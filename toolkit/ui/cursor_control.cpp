/*
 * Keeps one current cursor control per thread, which scoped objects replace and later put back, so
 * scopes must end in reverse order; with none set, callers get one that does nothing.
 */
#include "toolkit/ui/services.h"

namespace ui {
namespace {
class NoCursorControl final : public CursorControl {
public:
    std::optional<ScreenPoint> position() override { return std::nullopt; }
    void set_position(ScreenPoint) override {}
    void hide() override {}
    void show() override {}
};

thread_local CursorControl* current = nullptr;
}  // namespace

CursorControl& current_cursor_control() {
    thread_local NoCursorControl none;
    return current ? *current : none;
}

ScopedCursorControl::ScopedCursorControl(CursorControl* control) : previous_(current) {
    // A null control leaves the outer one in force.
    if (control) current = control;
}

ScopedCursorControl::~ScopedCursorControl() { current = previous_; }

}  // namespace ui

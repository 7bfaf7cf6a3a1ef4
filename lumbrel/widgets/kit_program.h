#pragma once
// A parameter widget of the kit as a toolkit canvas program: its record and its three functions,
// draw (record, state, canvas, bounds, cursor), update (record, state, event, bounds, cursor,
// shell) and mouse interaction (record, state, bounds, cursor).
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/widgets/canvas_view.h"

namespace lumbrel {

template <class Record, class S, auto Draw, auto Update, auto Cursor>
struct KitProgram {
    using State = S;
    Record record;

    void draw(State& s, ui::Canvas& canvas, const ui::Rect& bounds, ui::Cursor cursor) const {
        Draw(record, s, canvas, bounds, cursor);
    }
    ui::Status update(State& s, const ui::Event& event, const ui::Rect& bounds, ui::Cursor cursor,
                      ui::Shell<ParamGesture>& shell) const {
        return Update(record, s, event, bounds, cursor, shell);
    }
    ui::CursorKind mouse_interaction(const State& s, const ui::Rect& bounds, ui::Cursor cursor) const {
        return Cursor(record, s, bounds, cursor);
    }
};

}  // namespace lumbrel

#pragma once
// Everything the audio thread and the editor share: the one place where they meet. The engine keeps
// one copy of the link and the editor another; both hold the same objects, which live as long as
// either side does, so a closing editor or a destroyed plug-in never leaves the other side dangling.
// Nothing else of the engine is reachable from the editor.
//
// Each value has one writing side, except the two flags that one side raises and the other swaps
// back (reset request, redraw flag) and the note queue that the editor fills and the audio thread
// empties. The audio thread never waits on the editor: it stores, exchanges or try-locks; only the
// editor side waits, and only for the note queue's short lock.
//
//   handle         audio thread (engine)                   editor (GUI thread)
//   note_input     drains the queue if the lock is free;   pushes notes (waits for the lock);
//                  sets and clears the held notes          reads the held notes
//   scope          pushes one sample per frame             reads a snapshot
//   train_display  stores after each block: rate, burst    reads
//                  step, mask history (-1: no voice)
//   source_levels  stores after each block, by ModSource   reads
//   mod_offsets    stores after each block, by ModDest     reads
//   rotor_phases   stores the horn and drum phases (turns) reads
//                  when a block starts
//   reset_request  swaps it back to false when a block     raises it after sending a whole sound
//                  starts; when it was raised, stops
//                  every voice and clears the effects
//   redraw_flag    sets it after each block                takes it once per frame; ticks if set
//   window_state   never touches it                        reads and records the window's size
//                                                          and the user scale
//   ui_zoom        never touches it                        stores the zoom the user chose
//
// `ui_zoom` is the window state's user scale and the parameter set's persisted "ui-zoom": one cell,
// so the editor opens with the zoom last restored or set, and a zoom changed in the editor is what
// gets saved (the host's main thread reads and writes it with the state). `rotor_phases` is the same
// object the effect parameters carry, since the effect chain and the effects page reach it there.
#include <atomic>
#include <memory>

#include "korvane/osc_buffer.h"
#include "korvane/params/fx.h"
#include "src/engine/live_values.h"
#include "src/engine/note_input.h"
#include "src/params/instrument_params.h"

namespace plug {
struct EditorWindowState;
struct RedrawFlag;
}  // namespace plug

namespace vorlix {

struct EditorLink {
    std::shared_ptr<NoteInput> note_input;
    std::shared_ptr<korvane::OscBuffer> scope;
    std::shared_ptr<LiveValues> train_display;
    std::shared_ptr<LiveValues> source_levels;
    std::shared_ptr<LiveValues> mod_offsets;
    std::shared_ptr<korvane::params::fx::RotorPhases> rotor_phases;
    std::shared_ptr<std::atomic<bool>> reset_request;
    std::shared_ptr<plug::RedrawFlag> redraw_flag;
    std::shared_ptr<plug::EditorWindowState> window_state;
    std::shared_ptr<std::atomic<float>> ui_zoom;
};

// Main thread, before any block runs. Makes every handle, with the train display showing no voice,
// and makes `params.ui_zoom` the window state's user scale (keeping its value).
EditorLink create_editor_link(params::InstrumentParams& params);

}  // namespace vorlix

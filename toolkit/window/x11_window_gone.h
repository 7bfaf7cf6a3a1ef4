#pragma once
// Whether the server has destroyed an X11 window. A host may destroy its own window, and with it the
// editor's inside it, before it closes the editor, and go on calling the editor's timer: from then
// on nothing may draw into the window or ask about it (Mesa's drivers corrupt their memory drawing
// into a window that is gone, and a failed query leaves pugl reading uninitialised sizes).
// Linux only; GUI thread.
typedef struct _XDisplay Display;

namespace ui {

// True once `window` (which selects StructureNotify events) is known to be gone: its DestroyNotify
// has arrived (read without waiting), or, with `ask_server`, the server no longer knows it (one
// round trip, its error kept from the host's handler).
bool x11_window_gone(Display* display, unsigned long window, bool ask_server);

}  // namespace ui

#pragma once
// NanoVG's OpenGL back end deletes its program, shaders, buffer and textures when its context
// goes. On X11 those calls go through the toolkit instead (DGL's NanoVG.cpp is built with them
// renamed to vorlix_nanovg_delete_*), which drops them while a DropNanoVGDeletes lives: a context
// that cannot be made current any more goes with its objects, and its deletes must not reach
// whatever other context is current (a host's own, whose objects have the same small names).
namespace ui {

class DropNanoVGDeletes {
public:
    DropNanoVGDeletes();
    ~DropNanoVGDeletes();
    DropNanoVGDeletes(const DropNanoVGDeletes&) = delete;
    DropNanoVGDeletes& operator=(const DropNanoVGDeletes&) = delete;
};

}  // namespace ui

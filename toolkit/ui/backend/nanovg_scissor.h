#pragma once
// NanoVG's OpenGL back end turns the scissor test off whenever it flushes a frame. Its one call
// that does so goes through the toolkit instead (DGL's NanoVG.cpp is built with glDisable renamed
// to vorlix_nanovg_disable), which leaves the test on while a KeepScissorTest lives: a frame
// painted only within a region then shades only the region's pixels, through the same viewport
// and arithmetic as a whole frame.
namespace ui {

class KeepScissorTest {
public:
    KeepScissorTest();
    ~KeepScissorTest();
    KeepScissorTest(const KeepScissorTest&) = delete;
    KeepScissorTest& operator=(const KeepScissorTest&) = delete;
};

}  // namespace ui

// Built into DGL's library, next to the NanoVG back end whose glDisable calls it receives.
#include "toolkit/ui/backend/nanovg_scissor.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

namespace {
// GUI thread: NanoVG's frames are flushed there.
int keep_scissor = 0;
}  // namespace

#ifdef _WIN32
#define VORLIX_GL_ENTRY APIENTRY
#else
#define VORLIX_GL_ENTRY GLAPIENTRY
#endif

extern "C" void VORLIX_GL_ENTRY vorlix_nanovg_disable(GLenum capability) {
    if (capability == GL_SCISSOR_TEST && keep_scissor > 0) return;
    glDisable(capability);
}

namespace ui {

KeepScissorTest::KeepScissorTest() { ++keep_scissor; }
KeepScissorTest::~KeepScissorTest() { --keep_scissor; }

}  // namespace ui

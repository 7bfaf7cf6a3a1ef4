// Built into DGL's library, next to the NanoVG back end whose deletes it receives.
#include "toolkit/ui/backend/nanovg_deletes.h"

#ifndef _WIN32
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

namespace {
// GUI thread: NanoVG's contexts are deleted there.
int drop_deletes = 0;
}  // namespace

extern "C" {
void GLAPIENTRY vorlix_nanovg_delete_textures(GLsizei n, const GLuint* names) {
    if (!drop_deletes) glDeleteTextures(n, names);
}
void GLAPIENTRY vorlix_nanovg_delete_buffers(GLsizei n, const GLuint* names) {
    if (!drop_deletes) glDeleteBuffers(n, names);
}
void GLAPIENTRY vorlix_nanovg_delete_program(GLuint name) {
    if (!drop_deletes) glDeleteProgram(name);
}
void GLAPIENTRY vorlix_nanovg_delete_shader(GLuint name) {
    if (!drop_deletes) glDeleteShader(name);
}
}

namespace ui {
DropNanoVGDeletes::DropNanoVGDeletes() { ++drop_deletes; }
DropNanoVGDeletes::~DropNanoVGDeletes() { --drop_deletes; }
}  // namespace ui
#else
// Windows: the deletes go to OpenGL directly; a window there is never gone before its editor.
namespace ui {
DropNanoVGDeletes::DropNanoVGDeletes() = default;
DropNanoVGDeletes::~DropNanoVGDeletes() = default;
}  // namespace ui
#endif

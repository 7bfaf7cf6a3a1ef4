#include "toolkit/window/window.h"

#include "Application.hpp"
#include "Window.hpp"
#include "src/ApplicationPrivateData.hpp"
#include "src/WindowPrivateData.hpp"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "toolkit/ui/backend/gl_frame.h"
#include "toolkit/ui/backend/nanovg_canvas.h"
#include "toolkit/ui/backend/software_canvas.h"
#include "toolkit/ui/damage.h"
#include "toolkit/window/gl_context.h"
#include "toolkit/window/keys.h"
#include "toolkit/window/native_cursor.h"
#include "toolkit/window/native_focus.h"
#include "toolkit/window/partial_present.h"
#include "toolkit/window/renderer_choice.h"
#include "toolkit/window/software_present.h"
#ifdef _WIN32
#include "toolkit/window/windows_clipboard.h"
#else
#include "toolkit/window/x11_clipboard.h"
#include "toolkit/window/x11_error_trap.h"
#include "toolkit/window/x11_window_gone.h"
#endif

namespace dgl = DGL_NAMESPACE;

// pugl's backend for a window without OpenGL, compiled into DGL with the others.
namespace DGL_NAMESPACE {
#include "src/pugl-upstream/include/pugl/stub.h"
#ifdef _WIN32
#include "src/pugl-upstream/src/stub.h"
#include "src/pugl-upstream/src/win.h"
#else
#include "src/pugl-upstream/include/pugl/gl.h"
#include "src/pugl-upstream/src/types.h"
#endif
}

namespace {

// The window the CPU renderer's frames are copied into. On Windows pugl's stub back end still gives
// the window an OpenGL pixel format, into which GDI does not draw reliably (wine shows nothing):
// this one makes the window alone.
const DGL_NAMESPACE::PuglBackend* plain_window_backend() {
#ifdef _WIN32
    namespace p = DGL_NAMESPACE;
    static const p::PuglBackend backend = {
        [](p::PuglView* view) { return p::puglWinCreateWindow(view, "Pugl", &view->impl->hwnd, &view->impl->hdc); },
        p::puglStubCreate, p::puglStubDestroy, p::puglWinEnter, p::puglWinLeave, p::puglStubGetContext};
    return &backend;
#else
    return DGL_NAMESPACE::puglStubBackend();
#endif
}

#ifndef _WIN32
// pugl makes the OpenGL context current for every expose, configure and teardown: only on a window
// the server still has. Made current on a window that is gone, Mesa's drivers go on with sizes
// they never got (seconds of work, or memory written out of bounds).
DGL_NAMESPACE::PuglStatus enter_existing_window(DGL_NAMESPACE::PuglView* view,
                                                const DGL_NAMESPACE::PuglExposeEvent* expose) {
    namespace p = DGL_NAMESPACE;
    auto* display = static_cast<Display*>(p::puglGetNativeWorld(p::puglGetWorld(view)));
    if (ui::x11_window_gone(display, p::puglGetNativeView(view), true)) return p::PUGL_FAILURE;
    return p::puglGlBackend()->enter(view, expose);
}

const DGL_NAMESPACE::PuglBackend* existing_window_gl_backend() {
    static const DGL_NAMESPACE::PuglBackend backend = [] {
        DGL_NAMESPACE::PuglBackend b = *DGL_NAMESPACE::puglGlBackend();
        b.enter = &enter_existing_window;
        return b;
    }();
    return &backend;
}
#endif

}  // namespace

// DGL's Application and Window grant these classes their private data: the pugl world and view,
// whose events we take first.
namespace DISTRHO_NAMESPACE {
class PluginApplication {
public:
    static dgl::PuglWorld* world(dgl::Application& a) { return a.pData->world; }
};

class PluginWindow {
public:
    static dgl::PuglView* view(dgl::Window& w) { return w.pData->view; }
    static dgl::PuglWorld* world(dgl::Window& w) { return w.pData->appData->world; }
    // A window whose view is made but not yet a window of the system's (see `realize`).
    static std::unique_ptr<dgl::Window> make(dgl::Application& app, uintptr_t parent, uint32_t width,
                                             uint32_t height, double scale) {
        return std::unique_ptr<dgl::Window>(new dgl::Window(app, parent, width, height, scale, true, false, false));
    }
    // What DGL's own set-up does after making the view, with the failure left to the caller.
    static dgl::PuglStatus realize(dgl::Window& w) {
        const dgl::PuglStatus status = dgl::puglRealize(w.pData->view);
        if (status == dgl::PUGL_SUCCESS) w.pData->appData->oneWindowShown();
        return status;
    }
    // A view that never became a window, freed with whatever part of it was made (a window inside
    // the host's, a context) before DGL's window goes.
    static void discard_unrealized(dgl::Window& w) {
        dgl::puglFreeView(w.pData->view);
        w.pData->view = nullptr;
    }
    static dgl::PuglStatus forward(dgl::PuglView* v, const dgl::PuglEvent* e) {
        return dgl::Window::PrivateData::puglEventCallback(v, e);
    }
};
}  // namespace DISTRHO_NAMESPACE

namespace ui {

using DISTRHO_NAMESPACE::PluginApplication;
using DISTRHO_NAMESPACE::PluginWindow;

// --- The window ----------------------------------------------------------------------------------

struct EmbeddedWindow::Impl final : Clipboard, CursorControl {
    Driver& driver;
    dgl::Application app{false};
    std::unique_ptr<dgl::Window> window;
    dgl::PuglView* view = nullptr;
    std::unique_ptr<NanoVGCanvas> canvas;           // OpenGL
    std::unique_ptr<SoftwareCanvas> software;       // the CPU renderer, and what shows its frames
    std::unique_ptr<SoftwarePresenter> presenter;
    std::unique_ptr<NativeCursor> cursors;
    std::unique_ptr<NativeFocus> focus;
    SteadyClock clock;
    float scale = 1.0f;
    uint32_t width = 0, height = 0;

    std::deque<Event> queue;
    bool dispatching = false;
    // The driver's drawing may have changed: record it again.
    bool changed = true;
    // The window lost its content (an expose came while dispatching): show the frame again.
    bool exposed = false;
    // The window was exposed once: it shows frames.
    bool shown = false;
    // The frame's recording, and where the kept frame is out of date.
    DamageTracker damage;
    std::vector<PixelRect> stale;
    // Where the last frame is kept. The CPU renderer's buffer keeps it: only the damage is painted
    // and copied in. On OpenGL, where GLX can show parts of the back buffer without a swap
    // (`partial`), the back buffer keeps it: only the damage is painted and shown. A swap leaves
    // the back buffer undefined, so the frame after one is painted whole. Elsewhere `image` keeps
    // it, copied whole to the window and swapped; without framebuffer objects, nothing does.
    std::unique_ptr<PartialPresent> partial;
    bool keeper_chosen = false;
    bool back_buffer_kept = false;
    GlFramebuffer image;
    int frames = 0;
    CursorKind applied = CursorKind::None;
    int hide_count = 0;
    Modifiers modifiers;
    std::set<uint32_t> keys_down;
    std::optional<KeyInfo> pending_press;  // waits for the text its press types
    uint32_t pending_keycode = 0;

    Renderer renderer = Renderer::OpenGL;
    std::string fallback_reason;
    bool realized = false;
    // The host destroyed the window (with its own): nothing touches it any more.
    bool gone = false;
#ifndef _WIN32
    std::unique_ptr<X11WindowWatch> watch;
#endif
    // The window's OpenGL context; nothing calls OpenGL unless it is the current one.
    uintptr_t own_context = 0;
    bool services_lent = false;

    explicit Impl(Driver& d) : driver(d) {}
    ~Impl();

    // The window's connection to the display: an X11 Display; null on Windows and without one.
    void* native_display() {
#ifdef _WIN32
        return nullptr;
#else
        dgl::PuglWorld* world = PluginApplication::world(app);
        return world ? dgl::puglGetNativeWorld(world) : nullptr;
#endif
    }
    // Whether the window is gone, from the events that have arrived (the OpenGL back end asks the
    // server before making the context current).
    bool window_gone() {
#ifndef _WIN32
        if (!gone) gone = x11_window_gone(static_cast<Display*>(native_display()), window->getNativeWindowHandle(), false);
#endif
        return gone;
    }
    // The same from what was read already, reading nothing.
    bool known_gone() const {
#ifndef _WIN32
        if (watch && watch->gone()) return true;
#endif
        return gone;
    }
    bool own_context_current() const { return own_context && current_gl_context() == own_context; }

    // Makes the window and what draws into it, with `renderer`.
    // `cpu_opengl_accepted`: OpenGL drawn by a rasteriser on the CPU will do.
    Result<Ok> create(Renderer with, uintptr_t parent, bool cpu_opengl_accepted);

    static std::vector<std::pair<dgl::PuglView*, Impl*>>& registry() {
        static std::vector<std::pair<dgl::PuglView*, Impl*>> r;
        return r;
    }
    static Impl* find(dgl::PuglView* v) {
        for (auto& [view, impl] : registry())
            if (view == v) return impl;
        return nullptr;
    }

    Point logical(double x, double y) const { return {float(x) / scale, float(y) / scale}; }
    Size logical_size() const { return {float(width) / scale, float(height) / scale}; }

    void flush_key() {
        if (!pending_press) return;
        queue.push_back(KeyPressed{*pending_press});
        pending_press.reset();
    }

    static Modifiers from_state(uint32_t state) {
        return {(state & dgl::PUGL_MOD_SHIFT) != 0, (state & dgl::PUGL_MOD_CTRL) != 0, (state & dgl::PUGL_MOD_ALT) != 0,
                (state & dgl::PUGL_MOD_SUPER) != 0};
    }
    void sync_modifiers(Modifiers now) {
        if (now == modifiers) return;
        modifiers = now;
        queue.push_back(ModifiersChanged{now});
    }

    static NamedKey named_key(uint32_t key) {
        using namespace dgl;
        switch (key) {
            case '\r': case '\n': return NamedKey::Enter;
            case PUGL_KEY_ESCAPE: return NamedKey::Escape;
            case '\t': return NamedKey::Tab;
            case PUGL_KEY_BACKSPACE: return NamedKey::Backspace;
            case PUGL_KEY_DELETE: return NamedKey::Delete;
            case ' ': return NamedKey::Space;
            case PUGL_KEY_LEFT: return NamedKey::ArrowLeft;
            case PUGL_KEY_RIGHT: return NamedKey::ArrowRight;
            case PUGL_KEY_UP: return NamedKey::ArrowUp;
            case PUGL_KEY_DOWN: return NamedKey::ArrowDown;
            case PUGL_KEY_HOME: return NamedKey::Home;
            case PUGL_KEY_END: return NamedKey::End;
            case PUGL_KEY_PAGE_UP: return NamedKey::PageUp;
            case PUGL_KEY_PAGE_DOWN: return NamedKey::PageDown;
            case PUGL_KEY_INSERT: return NamedKey::Insert;
            case PUGL_KEY_SHIFT_L: case PUGL_KEY_SHIFT_R: return NamedKey::Shift;
            case PUGL_KEY_CTRL_L: case PUGL_KEY_CTRL_R: return NamedKey::Control;
            case PUGL_KEY_ALT_L: case PUGL_KEY_ALT_R: return NamedKey::Alt;
            case PUGL_KEY_SUPER_L: case PUGL_KEY_SUPER_R: return NamedKey::Super;
            case PUGL_KEY_CAPS_LOCK: return NamedKey::CapsLock;
            default:
                if (key >= PUGL_KEY_F1 && key <= PUGL_KEY_F12) return NamedKey(uint8_t(NamedKey::F1) + (key - PUGL_KEY_F1));
                return NamedKey::None;
        }
    }

    void on_key(const dgl::PuglKeyEvent& k, bool press) {
        flush_key();
        Modifiers mods = from_state(k.state);
        NamedKey named = named_key(k.key);
        // The state is the one before this event: a modifier key changes it now.
        auto set_mod = [&](bool& m) { m = press; };
        if (named == NamedKey::Shift) set_mod(mods.shift);
        if (named == NamedKey::Control) set_mod(mods.ctrl);
        if (named == NamedKey::Alt) set_mod(mods.alt);
        if (named == NamedKey::Super) set_mod(mods.logo);
        KeyInfo info;
        info.named = named;
        info.character = named == NamedKey::None ? char32_t(k.key) : 0;
#ifdef _WIN32
        info.physical = physical_key_from_windows_scancode(
            k.keycode, named, k.key == dgl::PUGL_KEY_CTRL_R || k.key == dgl::PUGL_KEY_ALT_R);
#else
        info.physical = physical_key_from_scancode(k.keycode >= 8 ? k.keycode - 8 : 0);
#endif
        info.modifiers = mods;
        if (press) {
            info.repeat = !keys_down.insert(k.keycode).second;
            pending_press = info;
            pending_keycode = k.keycode;
        } else {
            keys_down.erase(k.keycode);
            queue.push_back(KeyReleased{info});
        }
        sync_modifiers(mods);
    }

    static MouseButton button(uint32_t b) {
        switch (b) {
            case 0: return MouseButton::Left;
            case 1: return MouseButton::Right;
            case 2: return MouseButton::Middle;
            case 3: return MouseButton::Back;
            case 4: return MouseButton::Forward;
            default: return MouseButton::Other;
        }
    }

    // Every pugl event passes here first; what the toolkit does not take goes on to DGL.
    static dgl::PuglStatus on_event(dgl::PuglView* view, const dgl::PuglEvent* e) {
        using namespace dgl;
        Impl* self = find(view);
        if (!self) return PluginWindow::forward(view, e);
        // What pugl reads about a window that is gone (a size it failed to ask for) is not news.
        if (self->known_gone()) return PUGL_SUCCESS;
        switch (e->type) {
            case PUGL_MOTION:
                self->flush_key();
                self->sync_modifiers(from_state(e->motion.state));
                self->queue.push_back(CursorMoved{self->logical(e->motion.x, e->motion.y)});
                return PUGL_SUCCESS;
            case PUGL_BUTTON_PRESS:
            case PUGL_BUTTON_RELEASE: {
                self->flush_key();
                // The press or release happens where the pointer is now.
                self->queue.push_back(CursorMoved{self->logical(e->button.x, e->button.y)});
                MouseButton b = button(e->button.button);
                if (e->type == PUGL_BUTTON_PRESS) {
                    // A click asks for the keyboard, as in any window.
                    if (self->focus) self->focus->take();
                    self->queue.push_back(ButtonPressed{b});
                } else {
                    self->queue.push_back(ButtonReleased{b});
                }
                return PUGL_SUCCESS;
            }
            case PUGL_SCROLL: {
                self->flush_key();
                WheelScrolled w;
                w.unit = WheelScrolled::Unit::Lines;
                // In lines on both platforms: whole notches on X11, fractions or several notches
                // at once from Windows wheels. The direction only stands in when they are missing.
                w.x = float(e->scroll.dx);
                w.y = float(e->scroll.dy);
                if (w.x == 0.0f && w.y == 0.0f) {
                    if (e->scroll.direction == PUGL_SCROLL_UP) w.y = 1;
                    if (e->scroll.direction == PUGL_SCROLL_DOWN) w.y = -1;
                    if (e->scroll.direction == PUGL_SCROLL_LEFT) w.x = -1;
                    if (e->scroll.direction == PUGL_SCROLL_RIGHT) w.x = 1;
                }
                self->queue.push_back(CursorMoved{self->logical(e->scroll.x, e->scroll.y)});
                self->queue.push_back(w);
                return PUGL_SUCCESS;
            }
            case PUGL_KEY_PRESS: self->on_key(e->key, true); return PUGL_SUCCESS;
            case PUGL_KEY_RELEASE: self->on_key(e->key, false); return PUGL_SUCCESS;
            case PUGL_TEXT:
                if (self->pending_press) {
                    self->pending_press->text = SmallText(std::string_view(e->text.string));
                    self->flush_key();
                }
                return PUGL_SUCCESS;
            case PUGL_POINTER_IN:
                self->flush_key();
                self->queue.push_back(CursorEntered{});
                return PUGL_SUCCESS;
            case PUGL_POINTER_OUT:
                self->flush_key();
                self->queue.push_back(CursorLeft{});
                return PUGL_SUCCESS;
            case PUGL_FOCUS_OUT:
                self->focus_lost();
                return PluginWindow::forward(view, e);
            case PUGL_CONFIGURE: {
                PuglStatus s = PluginWindow::forward(view, e);
                uint32_t w = uint32_t(e->configure.width), h = uint32_t(e->configure.height);
                if (w != self->width || h != self->height) {
                    self->width = w;
                    self->height = h;
                    self->queue.push_back(WindowResized{self->logical_size()});
                    self->changed = true;
                }
                return s;
            }
            case PUGL_EXPOSE:
                if (self->software) self->draw_software();
                else self->draw_now();
                return PUGL_SUCCESS;
            case PUGL_CLOSE:
                return PUGL_SUCCESS;  // the host closes an embedded window
            default:
                return PluginWindow::forward(view, e);
        }
    }

    // Records the driver's drawing when it may have changed; where it differs from the last
    // frame's, the kept frame is stale.
    void take_frame() {
        if (!changed || dispatching) return;
        changed = false;
        const std::vector<PixelRect> regions =
            damage.record(logical_size(), scale, [&](Canvas& c) { driver.draw(c); });
        stale.insert(stale.end(), regions.begin(), regions.end());
    }

    // With the window's OpenGL context current.
    void choose_keeper() {
        if (keeper_chosen) return;
        keeper_chosen = true;
        partial = PartialPresent::create(dgl::puglGetNativeWorld(PluginWindow::world(*window)),
                                         window->getNativeWindowHandle());
    }
    bool can_paint() const {
        return canvas && canvas->valid() && !damage.target().empty() && own_context_current();
    }

    // The expose: the window shows the whole frame, and pugl swaps after it.
    void draw_now() {
        // Never in the middle of an update (a clipboard read waits for events, exposes included).
        if (dispatching) {
            exposed = true;
            return;
        }
        take_frame();
        exposed = false;
        shown = true;
        choose_keeper();
        if (!can_paint()) return;
        const PixelRect target = damage.target();
        if (!partial && (image.width() != target.width || image.height() != target.height) &&
            image.resize(target.width, target.height))
            stale = {target};  // a new image holds nothing yet
        if (!partial && image.valid()) {
            if (!stale.empty()) {
                image.bind();
                paint_regions(*canvas, damage, stale, scale, target.width, target.height);
                ++frames;
            }
            image.copy_to(0);
        } else {
            // A kept back buffer holds the last frame: only what is stale is painted before the swap.
            if (!back_buffer_kept) stale = {target};
            if (!stale.empty()) {
                paint_regions(*canvas, damage, stale, scale, target.width, target.height);
                ++frames;
            }
            back_buffer_kept = false;  // swapped next
        }
        stale.clear();
    }

    // Paints the stale regions and shows just them, without an expose (and on OpenGL without a
    // swap); false where the platform cannot (the expose then does it all). Until the window was
    // first shown, its first expose shows the first frame.
    bool show_stale() {
        if (dispatching || !shown) return false;
        if (software) {
            for (const PixelRect& r : paint_software())
                (void)presenter->present(software->pixels(), software->width(), software->height(),
                                         software->stride_bytes(), r);
            return true;
        }
        if (!canvas || !canvas->valid() || damage.target().empty()) return false;
        const dgl::Window::ScopedGraphicsContext context(*window);
        // Not made current: the window is gone.
        if (!own_context_current()) return true;
        choose_keeper();
        if (!partial) return false;
        const PixelRect target = damage.target();
        if (!back_buffer_kept) stale = {target};
        paint_regions(*canvas, damage, stale, scale, target.width, target.height);
        for (const PixelRect& r : stale) partial->copy(r, target.height);
        back_buffer_kept = true;
        stale.clear();
        ++frames;
        return true;
    }

    // Paints the stale regions into the CPU renderer's buffer, which keeps the frame (a new size
    // is stale whole); returns them.
    std::vector<PixelRect> paint_software() {
        const PixelRect target = damage.target();
        if (!software->valid() || target.empty()) return {};
        if (software->width() != target.width || software->height() != target.height) {
            software->resize(target.width, target.height);
            stale = {target};
        }
        if (stale.empty()) return {};
        paint_regions(*software, damage, stale, scale);
        ++frames;
        std::vector<PixelRect> painted;
        painted.swap(stale);
        return painted;
    }

    // The expose with the CPU renderer: the buffer, brought up to date, is copied in whole.
    void draw_software() {
        if (dispatching) {
            exposed = true;
            return;
        }
        take_frame();
        exposed = false;
        shown = true;
        paint_software();
        // A window the host has already destroyed shows nothing; it is about to be closed.
        (void)presenter->present(software->pixels(), software->width(), software->height(), software->stride_bytes(),
                                 {0, 0, software->width(), software->height()});
    }

    void focus_lost() {
        flush_key();
        keys_down.clear();
        queue.push_back(WindowFocusLost{});
    }

    void drain() {
        if (focus && focus->take_loss()) focus_lost();
        flush_key();
        dispatching = true;
        while (!queue.empty()) {
            Event e = queue.front();
            queue.pop_front();
            if (!queue.empty() && superseded_by(e, queue.front())) continue;
            // A new scale arrives with its resize event; text is measured at it.
            if (std::holds_alternative<WindowResized>(e)) driver.set_scale(scale);
            driver.dispatch(e);
        }
        dispatching = false;
        if (driver.take_redraw()) changed = true;
        update_cursor();
    }

    void update_cursor() {
        CursorKind k = driver.cursor_kind();
        if (k == applied && !hide_changed) return;
        hide_changed = false;
        applied = k;
        if (cursors) cursors->apply(k, hide_count > 0);
    }
    bool hide_changed = false;

    // Clipboard
#ifdef _WIN32
    // pugl's Windows clipboard reads past text that has no terminator and leaves other formats in
    // place: the window talks to the system itself.
    Result<std::string> read() override { return read_windows_clipboard(window->getNativeWindowHandle()); }
    Result<Ok> write(std::string_view text) override {
        return write_windows_clipboard(window->getNativeWindowHandle(), text);
    }
#else
    // DGL's read waits seconds for answers that never come, and reads a property that does not
    // exist when the clipboard has no owner (an X error that ends a host with Xlib's default
    // handler): the window asks the clipboard's owner itself. What is written is held for the
    // whole process, not by this window, so it outlives the editor (see x11_clipboard.h).
    Result<std::string> read() override {
        return read_x11_clipboard(static_cast<Display*>(native_display()), window->getNativeWindowHandle());
    }
    Result<Ok> write(std::string_view text) override {
        return write_x11_clipboard(static_cast<Display*>(native_display()), text);
    }
#endif

    // Cursor control
    std::optional<ScreenPoint> position() override { return cursors ? cursors->position() : std::nullopt; }
    void set_position(ScreenPoint p) override {
        if (cursors) cursors->warp(p);
    }
    void hide() override {
        if (hide_count++ == 0) {
            hide_changed = true;
            if (cursors) cursors->apply(applied, true);
        }
    }
    void show() override {
        if (hide_count > 0 && --hide_count == 0) {
            hide_changed = true;
            if (cursors) cursors->apply(applied, false);
        }
    }
};

namespace {

// The major version of the current OpenGL context; 0 without one.
int gl_major_version() {
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version ? std::atoi(version) : 0;
}

// The current context's renderer when it is one of Mesa's rasterisers on the CPU; empty otherwise.
std::string cpu_opengl_driver() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name && cpu_rasteriser(name) ? std::string(name) : std::string();
}

// Why OpenGL gives way to the CPU renderer where `cpu` rasterises it: a frame there costs many times
// what the CPU renderer takes, and the first one waits seconds for shader compilation.
std::string drawn_on_cpu_reason(const std::string& cpu) {
    return "OpenGL is drawn on the CPU here (" + cpu + "), slower than the CPU renderer";
}

}  // namespace

Result<Ok> EmbeddedWindow::Impl::create(Renderer with, uintptr_t parent, bool cpu_opengl_accepted) {
    renderer = with;
    if (!PluginApplication::world(app)) return Error{"no connection to the display"};
#ifndef _WIN32
    // Everything the window system reports while the window and its context are made stays here.
    X11ErrorTrap trap(static_cast<Display*>(native_display()));
#endif
    auto failure = [&](std::string what) {
#ifndef _WIN32
        if (auto error = trap.take_error()) what += " (" + *error + ")";
#endif
        return Error{std::move(what)};
    };
    // Where the driver says so without a window, none is made to find out.
    if (with == Renderer::OpenGL && !cpu_opengl_accepted)
        if (const std::string cpu = cpu_opengl_renderer(native_display()); !cpu.empty())
            return failure(drawn_on_cpu_reason(cpu));
    // Made without DGL's own set-up, which gives up on a view that fails to become a window
    // without freeing it (the window would stay inside the host's).
    window = PluginWindow::make(app, parent, width, height, double(scale));
    view = PluginWindow::view(*window);
    if (!view) return failure("pugl could not make a view");
    // A plain window: the software renderer draws into memory and copies it in.
    if (with == Renderer::Software) dgl::puglSetBackend(view, plain_window_backend());
#ifndef _WIN32
    else dgl::puglSetBackend(view, existing_window_gl_backend());
#endif
    registry().push_back({view, this});
    dgl::puglSetEventFunc(view, &Impl::on_event);
    dgl::PuglStatus status = PluginWindow::realize(*window);
    if (with == Renderer::OpenGL && status != dgl::PUGL_SUCCESS && !dgl::puglGetNativeView(view)) {
        // No OpenGL visual of 8 bits a channel (a 16-bit server without windows of other depths):
        // whichever it has.
        for (const auto hint : {dgl::PUGL_RED_BITS, dgl::PUGL_GREEN_BITS, dgl::PUGL_BLUE_BITS, dgl::PUGL_ALPHA_BITS})
            dgl::puglSetViewHint(view, hint, dgl::PUGL_DONT_CARE);
        status = PluginWindow::realize(*window);
    }
    realized = status == dgl::PUGL_SUCCESS;
    if (!realized) return failure(std::string("the window could not be made: ") + dgl::puglStrerror(status));
#ifndef _WIN32
    watch = std::make_unique<X11WindowWatch>(static_cast<Display*>(native_display()), window->getNativeWindowHandle());
    // The server may refuse the window after all (its error arrives later): nothing may draw into it.
    if (const auto refusal = trap.take_error();
        x11_window_gone(static_cast<Display*>(native_display()), window->getNativeWindowHandle(), true))
        return Error{"the server refused the window" + (refusal ? " (" + *refusal + ")" : std::string())};
#endif
    if (with == Renderer::OpenGL) {
        const dgl::Window::ScopedGraphicsContext context(*window);
        own_context = current_gl_context();
        // NanoVG's renderer needs OpenGL 2; an older context is what a driver without it gives.
        if (const int major = gl_major_version(); major < 2)
            return failure(major ? "the OpenGL context is version " + std::to_string(major) + ", below 2"
                                 : std::string("no OpenGL context"));
        if (!cpu_opengl_accepted)
            if (const std::string cpu = cpu_opengl_driver(); !cpu.empty())
                return failure(drawn_on_cpu_reason(cpu));
        canvas = std::make_unique<NanoVGCanvas>();
        if (!canvas->valid()) return failure("cannot create a NanoVG context for the window");
    } else {
#ifdef _WIN32
        auto made = SoftwarePresenter::create(nullptr, window->getNativeWindowHandle());
#else
        auto made = SoftwarePresenter::create(native_display(), window->getNativeWindowHandle());
#endif
        if (!made.ok()) return failure(made.error());
        presenter = std::move(made.value());
        software = std::make_unique<SoftwareCanvas>();
        if (!software->valid()) return failure("cannot create the CPU renderer's NanoVG context");
    }
    cursors = std::make_unique<NativeCursor>(native_display(), window->getNativeWindowHandle(), view);
    focus = std::make_unique<NativeFocus>(native_display(), window->getNativeWindowHandle(), parent);
    dgl::puglShow(view);
    return Ok{};
}

EmbeddedWindow::Impl::~Impl() {
    if (!window) return;
#ifndef _WIN32
    X11ErrorTrap trap(static_cast<Display*>(native_display()));
#endif
    // A cursor hidden for a drag does not stay hidden after the window.
    if (window_gone()) hide_count = 0;
    while (hide_count > 0) show();
    if (services_lent) driver.set_services(nullptr, nullptr, nullptr);
    if (canvas) {
        // The back end makes the context current only on a window the server still has. Where it
        // cannot, nothing calls OpenGL (another context, the host's, may be current): what NanoVG
        // and the kept frame made goes with the context when pugl destroys it.
        std::optional<dgl::Window::ScopedGraphicsContext> context;
        if (!window_gone()) context.emplace(*window);
        if (own_context_current()) {
            canvas.reset();
            image.release();
        } else {
            canvas->abandon();
            canvas.reset();
            image.abandon();
        }
        partial.reset();
    }
    software.reset();
    presenter.reset();
    cursors.reset();
    // The host's keys work again at once, not after a click into the host.
    if (focus) focus->give_back();
    focus.reset();
    auto& r = registry();
    r.erase(std::remove_if(r.begin(), r.end(), [&](auto& p) { return p.second == this; }), r.end());
    if (view) dgl::puglSetEventFunc(view, &PluginWindow::forward);
    if (realized) window->close();
    else if (view) PluginWindow::discard_unrealized(*window);
    window.reset();
#ifndef _WIN32
    watch.reset();
#endif
}

Result<std::unique_ptr<EmbeddedWindow>> EmbeddedWindow::open(uintptr_t parent, uint32_t width, uint32_t height,
                                                                    float scale, Driver& driver) {
    if (width == 0 || height == 0 || !(scale > 0.0f)) return Error{"the window needs a size and a scale above 0"};
    const Renderer wanted = renderer_from_environment();
    // The automatic choice is made once per display: where OpenGL was found wanting, the CPU
    // renderer draws without OpenGL being tried again.
    const std::string display = display_name();
    const std::optional<std::string> known = wanted == Renderer::Automatic ? software_reason(display) : std::nullopt;
    auto attempt = [&](Renderer renderer) -> Result<std::unique_ptr<Impl>> {
        auto impl = std::make_unique<Impl>(driver);
        impl->scale = scale;
        impl->width = width;
        impl->height = height;
        // OpenGL on the CPU only when it is asked for by name.
        auto made = impl->create(renderer, parent, wanted == Renderer::OpenGL);
        if (!made.ok()) return Error{made.error()};
        return impl;
    };
    std::unique_ptr<Impl> impl;
    std::string opengl_failure = known.value_or("");
    if (wanted != Renderer::Software && !known) {
        auto opengl = attempt(Renderer::OpenGL);
        if (opengl.ok()) impl = std::move(opengl.value());
        else if (wanted == Renderer::OpenGL) return Error{"OpenGL: " + opengl.error()};
        else opengl_failure = opengl.error();
    }
    if (!impl) {
        auto software = attempt(Renderer::Software);
        if (!software.ok())
            return Error{(opengl_failure.empty() ? "" : "OpenGL: " + opengl_failure + "; ") +
                               "software: " + software.error()};
        impl = std::move(software.value());
        impl->fallback_reason = opengl_failure;
        if (wanted == Renderer::Automatic && !known && !opengl_failure.empty()) remember_software(display, opengl_failure);
    }
    driver.set_services(&impl->clock, impl.get(), impl.get());
    impl->services_lent = true;
    driver.set_scale(scale);
    driver.dispatch(WindowResized{impl->logical_size()});
    return std::unique_ptr<EmbeddedWindow>(new EmbeddedWindow(std::move(impl)));
}

EmbeddedWindow::EmbeddedWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

EmbeddedWindow::~EmbeddedWindow() = default;

void EmbeddedWindow::idle() {
    Impl& d = *impl_;
    if (d.window_gone()) return;
    d.app.idle();
    // Its DestroyNotify may have come while pugl read events.
    if (d.window_gone()) return;
    d.drain();
    // A frame whose drawing matches the last one's paints nothing and is not shown again.
    d.take_frame();
    if (d.stale.empty() && !d.exposed) return;
    if (d.window_gone()) return;
    if (!d.stale.empty() && !d.exposed && d.show_stale()) return;
    if (!d.stale.empty() || d.exposed) {
        d.window->repaint();
        d.app.idle();  // handles the expose just posted
        d.drain();
    }
}

void EmbeddedWindow::post(const Event& event) {
    // A window that is gone draws no more: its ticks would only pile up.
    if (!impl_->known_gone()) impl_->queue.push_back(event);
}

bool EmbeddedWindow::set_physical_size(uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || impl_->known_gone()) return false;
    impl_->window->setSize(width, height);
    return true;
}
uint32_t EmbeddedWindow::physical_width() const { return impl_->width; }
uint32_t EmbeddedWindow::physical_height() const { return impl_->height; }

void EmbeddedWindow::set_scale(float scale) {
    if (!(scale > 0.0f) || scale == impl_->scale) return;
    impl_->scale = scale;
    impl_->queue.push_back(WindowResized{impl_->logical_size()});
    impl_->changed = true;
}
float EmbeddedWindow::scale() const { return impl_->scale; }

void EmbeddedWindow::set_visible(bool visible) {
    if (!impl_->known_gone()) impl_->window->setVisible(visible);
}
uintptr_t EmbeddedWindow::native_handle() const { return impl_->window->getNativeWindowHandle(); }
Clipboard& EmbeddedWindow::clipboard() { return *impl_; }
CursorControl& EmbeddedWindow::cursor_control() { return *impl_; }
CursorKind EmbeddedWindow::applied_cursor() const { return impl_->applied; }
int EmbeddedWindow::frames_drawn() const { return impl_->frames; }
Renderer EmbeddedWindow::renderer() const { return impl_->renderer; }
const std::string& EmbeddedWindow::fallback_reason() const { return impl_->fallback_reason; }

#ifdef _WIN32
struct EmbeddedWindow::ErrorScope::Trap {};
EmbeddedWindow::ErrorScope::ErrorScope(EmbeddedWindow&) {}
std::optional<std::string> EmbeddedWindow::ErrorScope::take_error() { return std::nullopt; }
#else
struct EmbeddedWindow::ErrorScope::Trap : X11ErrorTrap {
    using X11ErrorTrap::X11ErrorTrap;
};
EmbeddedWindow::ErrorScope::ErrorScope(EmbeddedWindow& window)
    : trap_(std::make_unique<Trap>(static_cast<Display*>(window.impl_->native_display()))) {}
std::optional<std::string> EmbeddedWindow::ErrorScope::take_error() { return trap_->take_error(); }
#endif
EmbeddedWindow::ErrorScope::~ErrorScope() = default;

}  // namespace ui

// Last, so that X11's macros (None, Status) meet none of the names above.
#ifdef _WIN32
int ui::EmbeddedWindow::input_fd() const { return -1; }
#else
#include <X11/Xlib.h>

int ui::EmbeddedWindow::input_fd() const {
    auto* display = static_cast<Display*>(dgl::puglGetNativeWorld(PluginWindow::world(*impl_->window)));
    return display ? ConnectionNumber(display) : -1;
}
#endif

// snapshot VIEW OUT.png [--size WxH] [--scale S] [--renderer gl|software] [--events SCRIPT] [--probe X,Y]...
// Renders a registered view offscreen (no X server: EGL surfaceless, Mesa's llvmpipe) to a PNG,
// after a short script of events; `snapshot --list` names the views.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/ui/backend/offscreen.h"
#include "toolkit/ui/testing/harness.h"
#include "tools/snapshot/registry.h"

namespace {

// A context without a host: gestures set the parameter directly.
class LocalContext final : public plug::EditorContext {
public:
    // Keeps references, so the clock and the clipboard must outlive the context; main() declares
    // them first.
    LocalContext(ui::Clock& clock, ui::Clipboard& clipboard) : clock_(clock), clipboard_(clipboard) {}
    plug::PluginApi plugin_api() const override { return plug::PluginApi::Standalone; }
    void begin_gesture(const plug::Param&) override {}
    // Writing through the const reference is valid only because the parameter objects themselves
    // are not const. The value lands at once, and begin and end have nothing to do, so a scripted
    // gesture shows in the picture.
    void set_normalized(const plug::Param& p, float v) override { const_cast<plug::Param&>(p).set_normalized(v); }
    void end_gesture(const plug::Param&) override {}
    float user_scale() const override { return 1.0f; }
    void set_user_scale(float) override {}
    void record_window_size() override {}
    ui::Clipboard& clipboard() override { return clipboard_; }
    const ui::Clock& clock() const override { return clock_; }

private:
    ui::Clock& clock_;
    ui::Clipboard& clipboard_;
};

constexpr const char* kUsage =
    "usage: snapshot VIEW OUT.png [--size WxH] [--scale S] [--renderer gl|software] [--events SCRIPT] [--probe X,Y]...\n"
    "       snapshot --list\n"
    "The renderer is OpenGL where a context can be had, else the CPU's; VORLIX_RENDERER or --renderer picks one.\n"
    "SCRIPT: commands separated by ';', points as X Y (logical pixels) or @name (a widget's centre):\n"
    "  move P | click P | press [right] | release [right] | drag P DX DY | wheel LINES | leave\n"
    "  shift | ctrl | nomods | key NAME | keyup NAME | type TEXT | focuslost | tick | wait MS\n"
    "  NAME: Enter Escape Tab Backspace Delete Space ArrowLeft ArrowRight ArrowUp ArrowDown Home End\n";

// Returns the exit code so that callers can write "return usage(...)". Code 2 means a bad command
// line or script, and 1 a failure to create the renderer or write the image.
int usage(const std::string& why = {}) {
    if (!why.empty()) std::fprintf(stderr, "snapshot: %s\n", why.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// The match is exact and case-sensitive: "Enter" is found, "enter" is not and ends up as a script
// error.
std::optional<ui::NamedKey> named_key(const std::string& s) {
    using K = ui::NamedKey;
    static const std::pair<const char*, K> keys[] = {
        {"Enter", K::Enter}, {"Escape", K::Escape}, {"Tab", K::Tab}, {"Backspace", K::Backspace},
        {"Delete", K::Delete}, {"Space", K::Space}, {"ArrowLeft", K::ArrowLeft}, {"ArrowRight", K::ArrowRight},
        {"ArrowUp", K::ArrowUp}, {"ArrowDown", K::ArrowDown}, {"Home", K::Home}, {"End", K::End}};
    for (auto& [name, key] : keys)
        if (s == name) return key;
    return std::nullopt;
}

// Turns text commands into events for the driver. Commands build on one another: mods_ lasts until
// the next modifier command, and the pointer stays where the last move left it.
class Script {
public:
    Script(ui::Driver& ui, ui::ManualClock& clock) : ui_(ui), clock_(clock) {}

    // Runs one command; an error message when it cannot.
    std::optional<std::string> run(const std::string& command) {
        std::istringstream in(command);
        std::string verb;
        // A blank command counts as success, so a trailing ';' or an empty script does no harm.
        if (!(in >> verb)) return std::nullopt;
        // Reads a point from the command's remaining words. The first word is taken as text
        // because it may be an @name, in which case no second word is read.
        auto point = [&]() -> std::optional<ui::Point> {
            std::string first;
            if (!(in >> first)) return std::nullopt;
            if (first[0] == '@') {
                // The lookup runs on the view as it is now, so a widget that an earlier command
                // brought up can be named. If several match, the first is used.
                ui::testing::FindBounds find{ui::WidgetId(first.substr(1))};
                ui_.operate(find);
                if (find.found.empty()) return std::nullopt;
                return find.found.front().center();
            }
            float y = 0;
            if (!(in >> y)) return std::nullopt;
            return ui::Point{std::strtof(first.c_str(), nullptr), y};
        };
        // The button word is optional: if it is missing or is not "right", the left button is
        // meant.
        auto button = [&] {
            std::string b;
            return (in >> b) && b == "right" ? ui::MouseButton::Right : ui::MouseButton::Left;
        };
        auto key = [&](bool press) -> std::optional<std::string> {
            std::string name;
            in >> name;
            auto k = named_key(name);
            if (!k) return "unknown key '" + name + "'";
            ui::KeyInfo info;
            info.named = *k;
            info.modifiers = mods_;
            if (press) ui_.dispatch(ui::KeyPressed{info});
            else ui_.dispatch(ui::KeyReleased{info});
            return std::nullopt;
        };
        if (verb == "move" || verb == "hover" || verb == "click") {
            auto p = point();
            if (!p) return "'" + command + "' needs a point (X Y, or @name of a widget in the view)";
            // The move comes before the press so that the press lands on the target and not
            // wherever the pointer was. "hover" is another word for "move".
            ui_.dispatch(ui::CursorMoved{*p});
            if (verb == "click") {
                ui_.dispatch(ui::ButtonPressed{ui::MouseButton::Left});
                ui_.dispatch(ui::ButtonReleased{ui::MouseButton::Left});
            }
        } else if (verb == "press") {
            // No position is given, so this acts where the last move, click or drag left the
            // pointer.
            ui_.dispatch(ui::ButtonPressed{button()});
        } else if (verb == "release") {
            ui_.dispatch(ui::ButtonReleased{button()});
        } else if (verb == "drag") {
            auto p = point();
            float dx = 0, dy = 0;
            if (!p || !(in >> dx >> dy)) return "'" + command + "' needs a point and a move DX DY";
            ui_.dispatch(ui::CursorMoved{*p});
            ui_.dispatch(ui::ButtonPressed{ui::MouseButton::Left});
            // Moves in eight equal steps, so widgets see a drag in progress and not one jump. With
            // P at 10 and DX 80 the x positions are 20, 30 and so on up to 90. No release is sent:
            // the button stays down until a release command, and without one the picture shows the
            // drag still held.
            for (int i = 1; i <= 8; ++i) ui_.dispatch(ui::CursorMoved{{p->x + dx * float(i) / 8, p->y + dy * float(i) / 8}});
        } else if (verb == "wheel") {
            float lines = 0;
            if (!(in >> lines)) return "'" + command + "' needs a number of lines";
            ui_.dispatch(ui::WheelScrolled{ui::WheelScrolled::Unit::Lines, 0.0f, lines});
        } else if (verb == "leave") {
            ui_.dispatch(ui::CursorLeft{});
        } else if (verb == "shift" || verb == "ctrl" || verb == "nomods") {
            // Replaces the whole set and does not add to it: "ctrl" after "shift" leaves ctrl
            // alone. For "nomods" both comparisons are false, which clears them.
            mods_ = {.shift = verb == "shift", .ctrl = verb == "ctrl"};
            ui_.dispatch(ui::ModifiersChanged{mods_});
        } else if (verb == "key" || verb == "keyup") {
            return key(verb == "key");
        } else if (verb == "type") {
            std::string text;
            // Takes the rest of the command, inner spaces included, and drops the leading ones. A
            // ';' cannot be typed, as main() splits the script there.
            std::getline(in >> std::ws, text);
            // Sends one key press per byte, with no release, so the text is expected to be ASCII.
            for (char c : text) {
                ui::KeyInfo info;
                info.character = char32_t(c);
                info.text = ui::SmallText(std::string_view(&c, 1));
                info.modifiers = mods_;
                ui_.dispatch(ui::KeyPressed{info});
            }
        } else if (verb == "focuslost") {
            ui_.dispatch(ui::WindowFocusLost{});
        } else if (verb == "tick") {
            // The editors' subscriptions read a move to exactly (0, 0) as a tick, so this makes
            // them refresh what they show.
            ui_.dispatch(ui::WindowMoved{{0.0f, 0.0f}});
        } else if (verb == "wait") {
            float ms = 0;
            // This is the one place that advances the manual clock, so animations stand still
            // unless the script waits. A negative time is refused.
            if (!(in >> ms) || ms < 0) return "'" + command + "' needs milliseconds";
            clock_.advance(ms);
        } else {
            return "unknown command '" + verb + "'";
        }
        return std::nullopt;
    }

private:
    ui::Driver& ui_;
    ui::ManualClock& clock_;
    ui::Modifiers mods_;
};

}  // namespace

// Checks the options and finds the view before creating a renderer, then builds the view, runs the
// script, renders once and prints the probes. A failure on the way returns before any later step.
int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& v : snapshot::views()) std::printf("%-16s %s\n", v.name.c_str(), v.description.c_str());
        return 0;
    }
    if (argc < 3) return usage();
    std::string name = argv[1], out = argv[2];
    ui::Size size{1120, 800};
    float scale = 1.0f;
    std::string script;
    std::vector<std::pair<int, int>> probes;
    // The environment gives the default, and a --renderer option read below overrides it.
    ui::Renderer renderer_choice = ui::renderer_from_environment();
    // Options come in pairs of name and value, hence the step of two. A name left without a value
    // is reported before argv is read past its end.
    for (int i = 3; i < argc; i += 2) {
        if (i + 1 >= argc) return usage(std::string(argv[i]) + " needs a value");
        const char* value = argv[i + 1];
        if (std::strcmp(argv[i], "--size") == 0) {
            int w = 0, h = 0;
            if (std::sscanf(value, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return usage("bad size");
            size = {float(w), float(h)};
        } else if (std::strcmp(argv[i], "--scale") == 0) {
            scale = std::strtof(value, nullptr);
            // Written as a negated range so that NaN, which fails both comparisons, is refused
            // too.
            if (!(scale > 0.0f && scale <= 8.0f)) return usage("bad scale");
        } else if (std::strcmp(argv[i], "--events") == 0) {
            script = value;
        } else if (std::strcmp(argv[i], "--renderer") == 0) {
            renderer_choice = ui::parse_renderer(value);
            if (renderer_choice == ui::Renderer::Automatic) return usage("bad renderer");
        } else if (std::strcmp(argv[i], "--probe") == 0) {
            int x = 0, y = 0;
            if (std::sscanf(value, "%d,%d", &x, &y) != 2) return usage("bad probe");
            probes.emplace_back(x, y);
        } else {
            return usage(std::string("unknown option ") + argv[i]);
        }
    }
    // The pointer is used after the loop, so views() must return a list that lasts and not a
    // temporary. If two views share a name, the later one wins.
    const snapshot::View* view = nullptr;
    for (const auto& v : snapshot::views())
        if (v.name == name) view = &v;
    if (!view) return usage("no view named '" + name + "' (snapshot --list)");

    auto renderer = ui::OffscreenRenderer::create(renderer_choice);
    if (!renderer.ok()) {
        std::fprintf(stderr, "snapshot: %s\n", renderer.error().c_str());
        return 1;
    }
    // These are declared before the view because it uses them for as long as it lives. With a
    // manual clock the time seen by the view depends on the script and not on the machine.
    ui::ManualClock clock;
    ui::MemoryClipboard clipboard;
    ui::testing::FakeCursor cursor;
    LocalContext context(clock, clipboard);
    std::unique_ptr<ui::Driver> ui = view->make(context, size);
    ui->set_services(&clock, &clipboard, &cursor);

    Script run(*ui, clock);
    std::istringstream commands(script);
    // Commands run in order, and the first error stops the run before any image is written.
    for (std::string command; std::getline(commands, command, ';');) {
        if (auto error = run.run(command)) {
            std::fprintf(stderr, "snapshot: %s\n", error->c_str());
            return 2;
        }
    }
    // Scale enters here and not earlier, so scripts use the same logical coordinates at any scale.
    ui::Image image = renderer.value()->render(*ui, scale);
    auto written = ui::write_png(out, image);
    if (!written.ok()) {
        std::fprintf(stderr, "snapshot: %s\n", written.error().c_str());
        return 1;
    }
    std::printf("%s: %dx%d\n", out.c_str(), image.width, image.height);
    // Probes are in logical pixels, read from the physical image.
    for (auto [x, y] : probes) {
        // Converts to physical pixels, dropping the fraction: at scale 1.5 a probe at 101,10 reads
        // pixel 151,15. A point outside the image is reported and the remaining probes still run.
        int px = int(float(x) * scale), py = int(float(y) * scale);
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) {
            std::printf("probe %d,%d: outside\n", x, y);
            continue;
        }
        auto p = image.at(px, py);
        std::printf("probe %d,%d: %d %d %d %d\n", x, y, p.r, p.g, p.b, p.a);
    }
    // Destroys the view while the context is still alive, since an editor's destructor may send
    // its last gestures there. The script object still refers to the view, so no command may run
    // after this.
    ui.reset();
    return 0;
}

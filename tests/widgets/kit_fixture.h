#pragma once
// What the widget tests share: parameters of each kind, a cursor control that counts hides and
// shows, a runtime that shows one view of gestures, and the balance rule every gesture list keeps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lumbrel/widgets/open_gestures.h"
#include "lumbrel/widgets/param_gesture.h"
#include "toolkit/ui/ui.h"

namespace kit_test {

using lumbrel::ParamGesture;
using lumbrel::ParamRef;
using Kind = ParamGesture::Kind;

// A float 0..100 at 50, an integer -2..2 at 0, an enumeration of four at 1, a boolean off.
struct Params {
    plug::FloatParam cutoff{"Cutoff", 50.0f, plug::FloatRange::linear(0.0f, 100.0f)};
    plug::IntParam octave{"Octave", 0, plug::IntRange{-2, 2}};
    plug::EnumParam wave{"Wave", 1, {{"Sine", "Sine", "sine"}, {"Multi", "Multi", "multi"}, {"Pulse", "Pulse", "pulse"},
                                     {"Noise", "Noise", "noise"}}};
    plug::BoolParam on{"On", false};
    plug::FloatParam amount{"Amount", 0.0f, plug::FloatRange::linear(-1.0f, 1.0f)};

    ParamRef ref(plug::Param& p) { return {&p}; }
};

// Counts what widgets do to the system cursor; the screen position can be made unreadable.
class FakeCursor final : public ui::CursorControl {
public:
    std::optional<ui::ScreenPoint> position() override { return readable ? std::optional(at) : std::nullopt; }
    void set_position(ui::ScreenPoint p) override {
        at = p;
        ++warps;
        warped = true;
    }
    // Whether the cursor was put back since the last ask.
    bool take_warp() { return std::exchange(warped, false); }
    void hide() override { ++hides; }
    void show() override { ++shows; }
    bool visible() const { return hides == shows; }

    bool readable = true;
    ui::ScreenPoint at{500, 400};
    int hides = 0, shows = 0, warps = 0;
    bool warped = false;
};

// "" when every Begin gets exactly one End on the same parameter with only Sets of it between,
// and nothing stays open; else what broke the rule.
inline std::string balance_error(const std::vector<ParamGesture>& gestures) {
    std::vector<plug::Param*> open;
    for (size_t i = 0; i < gestures.size(); ++i) {
        const ParamGesture& g = gestures[i];
        auto it = std::find(open.begin(), open.end(), g.target.param);
        std::ostringstream at;
        at << " at " << i << " on " << g.target.param->name();
        switch (g.kind) {
            case Kind::Begin:
                if (it != open.end()) return "a second Begin" + at.str();
                open.push_back(g.target.param);
                break;
            case Kind::Set:
                if (it == open.end()) return "a Set outside its gesture" + at.str();
                break;
            case Kind::End:
                if (it == open.end()) return "an End without a Begin" + at.str();
                open.erase(it);
                break;
            case Kind::SetOnce: break;
        }
    }
    if (!open.empty()) return "no End for " + open.front()->name();
    return "";
}

inline std::string describe(const std::vector<ParamGesture>& gestures) {
    std::ostringstream out;
    const char* names[] = {"Begin", "Set", "End", "SetOnce"};
    for (const auto& g : gestures) {
        out << names[int(g.kind)] << "(" << g.target.param->name();
        if (g.kind == Kind::Set || g.kind == Kind::SetOnce) out << ", " << g.normalized;
        out << ") ";
    }
    return out.str();
}

inline void expect_gestures(const std::vector<ParamGesture>& got, const std::vector<ParamGesture>& want,
                            const std::string& context = "") {
    bool same = got.size() == want.size();
    for (size_t i = 0; same && i < got.size(); ++i)
        same = got[i].kind == want[i].kind && got[i].target == want[i].target &&
               std::abs(got[i].normalized - want[i].normalized) < 1e-5f;
    EXPECT_TRUE(same) << context << "\n got:  " << describe(got) << "\n want: " << describe(want);
}

// Receives the widgets' gestures and passes them to a stand-in host the way an editor does:
// through the ledger, which ends at its close what is still open.
struct GestureProgram final : ui::Program<ParamGesture> {
    explicit GestureProgram(std::vector<ParamGesture>& h) : host(h) {}
    ~GestureProgram() override { open.end_all(send()); }

    std::function<ui::Element<ParamGesture>()> view_fn;
    std::vector<ParamGesture> received;
    std::vector<ParamGesture>& host;
    lumbrel::OpenGestures open;

    std::function<void(const ParamGesture&)> send() {
        return [this](const ParamGesture& g) { host.push_back(g); };
    }
    ui::Task update(ParamGesture g) override {
        received.push_back(g);
        // The host sets what it is sent, as it would before the widget's next event.
        if (g.kind == Kind::Set || g.kind == Kind::SetOnce) g.target.param->set_normalized(g.normalized);
        open.forward(g, send());
        return ui::Task::none();
    }
    ui::Element<ParamGesture> view(ui::Size) const override { return view_fn(); }
    // As the editor does: the Ends that states dropped by the rebuild owe go out at once.
    void rebuilt() override { open.settle(send()); }
};

// One view in a runtime driven as a window drives it, with a manual clock and a fake cursor.
class Harness {
public:
    explicit Harness(std::function<ui::Element<ParamGesture>()> view, ui::Size window = {300, 200}) {
        lumbrel::clear_abandoned_gestures();
        auto p = std::make_unique<GestureProgram>(host);
        p->view_fn = std::move(view);
        program_ = p.get();
        ui_ = std::make_unique<ui::UserInterface<ParamGesture>>(std::move(p), window);
        ui_->set_services(&clock, nullptr, &cursor);
    }
    ~Harness() { close(); }

    // What the widgets published, and what reached the host.
    std::vector<ParamGesture>& received() { return program_->received; }
    ui::UserInterface<ParamGesture>& ui() { return *ui_; }
    void close() {
        ui_.reset();
        program_ = nullptr;
    }
    bool open() const { return ui_ != nullptr; }
    // Swaps the view (the next event rebuilds it).
    void set_view(std::function<ui::Element<ParamGesture>()> view) {
        program_->view_fn = std::move(view);
        ui_->rebuild();
    }

    void dispatch(const ui::Event& e) { ui_->dispatch(e); }
    void move(float x, float y) { dispatch(ui::CursorMoved{{x, y}}); }
    void press() {
        pressed_at = ui_->cursor().position().value_or(ui::Point{});
        cursor.take_warp();
        dispatch(ui::ButtonPressed{ui::MouseButton::Left});
    }
    // A vertical move by dy, as a window reports it: once a locked drag has put the cursor back
    // to the press point, the window first reports the cursor there, then the move from there.
    void drag(float dy) {
        ui::Point from = ui_->cursor().position().value_or(ui::Point{});
        if (cursor.take_warp()) {
            from = pressed_at;
            move(from.x, from.y);
        }
        move(from.x, from.y + dy);
    }
    void release() { dispatch(ui::ButtonReleased{ui::MouseButton::Left}); }
    void click(float x, float y) {
        move(x, y);
        press();
        release();
    }
    void modifiers(bool shift, bool ctrl) { dispatch(ui::ModifiersChanged{{shift, ctrl, false, false}}); }
    void wheel(float y, ui::WheelScrolled::Unit unit = ui::WheelScrolled::Unit::Lines) {
        dispatch(ui::WheelScrolled{unit, 0.0f, y});
    }
    void leave() { dispatch(ui::CursorLeft{}); }
    // A dialog or another window takes the keyboard focus.
    void focus_lost() { dispatch(ui::WindowFocusLost{}); }
    ui::CursorKind cursor_kind() const { return ui_->cursor_kind(); }
    ui::Recording draw() {
        ui::Recording rec;
        ui::RecordingCanvas canvas(rec);
        ui_->draw(canvas);
        return rec;
    }

    std::vector<ParamGesture> host;
    ui::Point pressed_at;
    ui::ManualClock clock;
    FakeCursor cursor;

private:
    GestureProgram* program_ = nullptr;
    std::unique_ptr<ui::UserInterface<ParamGesture>> ui_;
};

}  // namespace kit_test

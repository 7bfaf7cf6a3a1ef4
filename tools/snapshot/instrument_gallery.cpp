/*
 * Shows the widget kit on the instrument's parameters and carries what the user does to the host
 * and the audio side. view() turns widget output into one message type, and update() sorts it:
 * parameter gestures go through open_ and then send() to the host context, while key presses and
 * releases go to the note queue. Sounding notes come back the other way, copied into held_ on a
 * tick and drawn by the next view(). pressed_ is separate from held_ so that the destructor
 * releases the keys this editor pressed and leaves other notes alone.
 */
#include "tools/snapshot/instrument_gallery.h"

#include <cmath>
#include <numbers>

#include "lumbrel/widgets/draw_kit.h"
#include "lumbrel/widgets/keyboard.h"
#include "lumbrel/widgets/knob.h"
#include "lumbrel/widgets/param_slider.h"
#include "lumbrel/widgets/param_toggle.h"
#include "lumbrel/widgets/segmented.h"
#include "toolkit/ui/ui.h"

namespace vorlix {
namespace {

using M = GalleryMessage;
constexpr float kPi = std::numbers::pi_v<float>;
const ui::Color kAccent = ui::rgb(255, 138, 61);

// Wraps a widget's gestures in the message variant, so that parameter widgets and the keyboard can
// share one element tree.
ui::Element<M> gestures(ui::Element<lumbrel::ParamGesture> e) {
    return std::move(e).map([](lumbrel::ParamGesture g) { return M(g); });
}

// The knob keeps a pointer to the parameter, so the parameter has to outlive the element.
ui::Element<M> knob(plug::Param& p, std::string label, bool bipolar = false) {
    lumbrel::Knob k;
    k.param = {&p};
    k.label = std::move(label);
    k.size = kGalleryKnobSize;
    k.bipolar = bipolar;
    return gestures(lumbrel::knob(std::move(k)));
}

// An option can be a name or a drawing function: the wave selector passes the functions below, the
// other selectors pass text.
ui::Element<M> choice(plug::Param& p, std::vector<lumbrel::SegmentOption> options, float width) {
    lumbrel::Segmented s;
    s.param = {&p};
    s.options = std::move(options);
    s.width = width;
    return gestures(lumbrel::segmented(std::move(s)));
}

// The fixed height matters: kGalleryGainKnob adds it up to find the first knob, so a caption sized
// by its text would move the knob away from that point.
ui::Element<M> caption(const char* text) {
    return ui::container<M>(lumbrel::section_label(text)).height(kGalleryCaptionHeight).center_y();
}

// Small drawings of the four waveforms for the wave selector.
float sine(float t) { return std::sin(2 * kPi * t); }
// One cycle plus its third harmonic. The weights add up to 1, so the result stays within -1 to 1;
// at t = 0.25 it is 0.6 - 0.4 = 0.2.
float multi(float t) { return 0.6f * std::sin(2 * kPi * t) + 0.4f * std::sin(6 * kPi * t); }
float pulse(float t) { return t < 0.5f ? 0.8f : -0.8f; }
// Holds one value for each 24th of the cycle, so t = 0.5 falls in step 12. The unsigned product
// wraps by definition, and bits 8 to 23 of it are scaled to -1 up to just under 1. The same t
// gives the same value, so the drawing does not flicker between redraws. t must not be negative,
// since it is converted to an unsigned integer.
float noise(float t) {
    const uint32_t step = uint32_t(t * 24.0f) * 2654435761u;
    return float(step >> 8 & 0xFFFF) / 32768.0f - 1.0f;
}

}  // namespace

GalleryEditor::GalleryEditor(plug::EditorContext& context, EditorInitData data)
    : context_(context), data_(std::move(data)) {
    // Reads data_, because the argument has been moved from by now. Taking the flags here lets the
    // first view show notes that are already sounding, without waiting for a tick. The queue may
    // be absent, and then held_ stays all false.
    if (data_.link.note_input) held_ = held_note_flags(*data_.link.note_input);
}

// Runs while context_, data_ and open_ are still alive, which both steps need: the Ends go out
// through send() and the note-offs through the queue.
GalleryEditor::~GalleryEditor() {
    open_.end_all([this](const lumbrel::ParamGesture& g) { send(g); });
    for (int note = 0; note < 128; ++note)
        if (pressed_[size_t(note)]) release_key(note);
}

// Dereferences the target's parameter without a check, so a gesture must carry one. SetOnce is
// spelled out as begin, set and end, so the host sees a complete gesture for a single change.
void GalleryEditor::send(const lumbrel::ParamGesture& g) {
    const plug::Param& p = *g.target.param;
    switch (g.kind) {
        case lumbrel::ParamGesture::Kind::Begin: context_.begin_gesture(p); break;
        case lumbrel::ParamGesture::Kind::Set: context_.set_normalized(p, g.normalized); break;
        case lumbrel::ParamGesture::Kind::End: context_.end_gesture(p); break;
        case lumbrel::ParamGesture::Kind::SetOnce:
            context_.begin_gesture(p);
            context_.set_normalized(p, g.normalized);
            context_.end_gesture(p);
            break;
    }
}

// Expects a note from 0 to 127, as it indexes the array directly; both callers ensure that. A
// note-off is sent even when the flag was already clear.
void GalleryEditor::release_key(int note) {
    pressed_[size_t(note)] = false;
    if (data_.link.note_input) push_note_event(*data_.link.note_input, pack_note_off(uint8_t(note)));
}

void GalleryEditor::rebuilt() {
    open_.settle([this](const lumbrel::ParamGesture& g) { send(g); });
}

ui::Task GalleryEditor::update(GalleryMessage message) {
    auto send_fn = [this](const lumbrel::ParamGesture& g) { send(g); };
    if (auto* g = std::get_if<lumbrel::ParamGesture>(&message)) {
        // Gestures pass through open_ and do not go straight to send(), because settle() and
        // end_all() can end just what open_ knows to be open.
        open_.forward(*g, send_fn);
    } else if (auto* on = std::get_if<GalleryNoteOn>(&message)) {
        // A press is recorded only when there is a queue to send it to. held_ is not touched here,
        // so the key lights up once a tick reports the note as sounding.
        if (on->note >= 0 && on->note < 128 && data_.link.note_input) {
            pressed_[size_t(on->note)] = true;
            push_note_event(*data_.link.note_input, pack_note_on(uint8_t(on->note), kGalleryVelocity));
        }
    } else if (auto* off = std::get_if<GalleryNoteOff>(&message)) {
        if (off->note >= 0 && off->note < 128) release_key(off->note);
    } else if (std::holds_alternative<GalleryTick>(message)) {
        if (data_.link.note_input) held_ = held_note_flags(*data_.link.note_input);
    } else if (std::holds_alternative<GalleryResized>(message)) {
        context_.record_window_size();
    }
    return ui::Task::none();
}

ui::Element<M> GalleryEditor::view(ui::Size window) const {
    // The parameters are dereferenced unchecked, so they must be set. They stay writable in this
    // const method, since the pointer's constness does not reach what it points to.
    params::InstrumentParams& p = *data_.params;

    ui::Element<M> title = ui::container<M>(ui::row<M>(ui::text("Vorlix").font(ui::Font::geist(ui::Weight::SemiBold)).size(16),
                                                       ui::text("widget kit").size(11).color(ui::rgb(126, 132, 140)))
                                                .spacing(8)
                                                .align_items(ui::Alignment::Center))
                               .height(kGalleryTitleHeight)
                               .center_y();
    // Gain has to stay first: kGalleryGainKnob works out to x = 24 + 28 = 52 and y = 24 + 40 + 20
    // + 32 + 22 = 138, and tests click there.
    ui::Element<M> knobs = ui::row<M>(knob(p.gain, "Gain"), knob(p.detune, "Detune"), knob(p.cycles, "Cycles"),
                                      knob(p.skew, "Skew", true), knob(p.glide, "Glide"), knob(p.drift, "Drift"),
                                      knob(p.f1_pan, "F1 Pan", true), knob(p.key_oct, "Key Oct", true),
                                      knob(p.f_cut, "Cutoff"), knob(p.f_res, "Reso"))
                               .spacing(12);
    ui::Element<M> choices =
        ui::row<M>(choice(p.wave, {sine, multi, pulse, noise}, 150), choice(p.window, {"Rect", "Gauss", "Expo", "Tri"}, 200),
                   choice(p.fund, {"Key", "Free", "Sync"}, 150), choice(p.f_mode, {"LP", "HP", "BP", "Notch"}, 200))
            .spacing(16);
    auto toggle = [&](plug::BoolParam& on, const char* label) {
        return gestures(lumbrel::param_toggle({.accent = kAccent, .label = label, .param = {&on}}));
    };
    auto slider = [&](plug::FloatParam& level, const char* label) {
        return gestures(lumbrel::param_slider({.height = 31.0f, .width = 220.0f, .param = {&level}, .label = label}));
    };
    ui::Element<M> controls = ui::row<M>(toggle(p.f1_on, "F1"), toggle(p.f2_on, "F2"), toggle(p.f3_on, "F3"),
                                         slider(p.f1_lvl, "F1 Level"), slider(p.mask_prob, "Mask Prob"))
                                  .spacing(16)
                                  .align_items(ui::Alignment::Center);

    lumbrel::Keyboard<M> keys;
    keys.width = ui::kFill;
    keys.height = kGalleryKeyboardHeight;
    keys.held = held_;
    keys.accent = kAccent;
    // A fixed range keeps the key positions predictable for a given window width: notes 36 to 96
    // make 61 keys.
    keys.fixed_range = lumbrel::NoteRange{kGalleryLowNote, kGalleryHighNote};
    // The callbacks just build messages. Flags and queue are changed in update(), as view() is
    // const.
    keys.on_press = [](int note) { return M(GalleryNoteOn{note}); };
    keys.on_release = [](int note) { return M(GalleryNoteOff{note}); };

    ui::ContainerStyle root;
    root.background = ui::rgb(8, 9, 10);
    root.text_color = ui::rgb(233, 235, 238);
    (void)window;
    // The flexible space before the keyboard holds it at the bottom, where gallery_keyboard_bounds
    // expects it. In a window 800 high its top is at 800 - 24 - 96 = 680. Adding a row above is
    // fine while space remains, but one below it would break that sum.
    return ui::container<M>(ui::column<M>(std::move(title), caption("KNOBS"), std::move(knobs), caption("CHOICES"),
                                          std::move(choices), caption("SWITCHES AND SLIDERS"), std::move(controls),
                                          ui::vertical_space(), lumbrel::keyboard(std::move(keys)))
                                .spacing(kGallerySpacing)
                                .padding(kGalleryPadding)
                                .width(ui::kFill)
                                .height(ui::kFill))
        .style(root)
        .width(ui::kFill)
        .height(ui::kFill);
}

std::vector<ui::Subscription<GalleryMessage>> GalleryEditor::subscriptions() const {
    std::vector<ui::Subscription<GalleryMessage>> subs;
    // The window shell's tick: a move to exactly (0, 0) after the audio thread ran.
    subs.push_back([](const ui::Event& e, ui::Status) -> std::optional<GalleryMessage> {
        if (auto* m = std::get_if<ui::WindowMoved>(&e); m && m->position.x == 0.0f && m->position.y == 0.0f)
            return GalleryTick{};
        // Resizes become a message so that update() can have the context record the new size.
        // Events matching neither test produce no message.
        if (std::holds_alternative<ui::WindowResized>(e)) return GalleryResized{};
        return std::nullopt;
    });
    return subs;
}

}  // namespace vorlix

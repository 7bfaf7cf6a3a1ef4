#pragma once
// The instrument's editor until its pages exist: a gallery of the widget kit bound to real
// parameters (knobs, segmented controls, toggles, sliders) and an on-screen keyboard that plays
// through the note queue. Gestures reach the host balanced, and no key outlives the editor.
#include <array>
#include <memory>
#include <variant>

#include "framework/editor/editor.h"
#include "lumbrel/widgets/open_gestures.h"
#include "src/editor/instrument_editor.h"

namespace vorlix {

struct GalleryNoteOn {
    int note = 0;
};
struct GalleryNoteOff {
    int note = 0;
};
struct GalleryTick {};
struct GalleryResized {};
using GalleryMessage =
    std::variant<lumbrel::ParamGesture, GalleryNoteOn, GalleryNoteOff, GalleryTick, GalleryResized>;

// The velocity of a key pressed with the mouse.
inline constexpr float kGalleryVelocity = 0.7f;

// Where things are at scale 1, for tests that click them in a real window: the page's padding,
// the spacing between its rows, the title's height and the section captions' height.
inline constexpr float kGalleryPadding = 24, kGallerySpacing = 16, kGalleryTitleHeight = 40,
                       kGalleryCaptionHeight = 20, kGalleryKnobSize = 44, kGalleryKeyboardHeight = 96;
// The Gain knob, first in the first row of knobs: its face's centre.
inline constexpr ui::Point kGalleryGainKnob{kGalleryPadding + (kGalleryKnobSize + 12) / 2,
                                            kGalleryPadding + kGalleryTitleHeight + kGalleryCaptionHeight +
                                                2 * kGallerySpacing + kGalleryKnobSize / 2};
// The keyboard along the bottom of a window of `size`, showing notes 36 to 96.
inline ui::Rect gallery_keyboard_bounds(ui::Size window) {
    return {kGalleryPadding, window.height - kGalleryPadding - kGalleryKeyboardHeight,
            window.width - 2 * kGalleryPadding, kGalleryKeyboardHeight};
}
inline constexpr uint8_t kGalleryLowNote = 36, kGalleryHighNote = 96;

class GalleryEditor final : public ui::Program<GalleryMessage> {
public:
    GalleryEditor(plug::EditorContext& context, EditorInitData data);
    // Ends every gesture still open and releases every key still held.
    ~GalleryEditor() override;

    ui::Task update(GalleryMessage message) override;
    ui::Element<GalleryMessage> view(ui::Size window) const override;
    std::vector<ui::Subscription<GalleryMessage>> subscriptions() const override;
    // Sends the Ends that widgets dropped by the rebuild still owe.
    void rebuilt() override;

private:
    void send(const lumbrel::ParamGesture& gesture);
    void release_key(int note);

    plug::EditorContext& context_;
    EditorInitData data_;
    lumbrel::OpenGestures open_;
    std::array<bool, 128> held_{};     // sounding, from the audio thread at each tick
    std::array<bool, 128> pressed_{};  // keys this editor turned on and has not turned off
};

}  // namespace vorlix

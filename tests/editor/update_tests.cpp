// The editor's update and subscriptions against a recording context, a fake clipboard and a
// clock moved by hand.
#include <gtest/gtest.h>

#include "src/editor/editor_update.h"
#include "src/presets/apply_sound.h"
#include "src/presets/preset_format.h"
#include "tests/editor/fake_context.h"

namespace vorlix {
namespace {

using testing::GestureRecord;
using testing::RecordingContext;

// Messages are pushed through the editor's update, and the tests read what comes out: gestures in
// the context's log, notes and flags in the shared link, notices and pending marks in the state.
// The recording context normally writes a gesture's value into the parameter, so a later message
// sees the result of an earlier one; clearing its apply flag plays a host that has not answered.
// Values that arrive from outside, such as held keys or a confirmed sound, reach the state at a
// tick, so a test must tick before checking them. Key filters, start page parsing and the zoom
// clamp are called directly, without the fixture.
class EditorUpdate : public ::testing::Test {
protected:
    // The order matters: the state is built from the init data and the context, so the data must
    // be filled first. The context is used with its default plugin API here; a test that needs
    // another one has to set it and build the state again.
    void SetUp() override {
        data = testing::make_init_data();
        gui = init_editor_state(data, context);
        gui.page = kMainPage;
    }
    params::InstrumentParams& p() { return *data.params; }
    void send(EditorMessage m) { update_editor(gui, std::move(m)); }
    void shell(ShellMessage m) { send(wrap_shell_message(std::move(m))); }
    void tick() { shell(shell::Tick{}); }
    // What a single click amounts to in the log: begin, one set, end, all on the same parameter.
    // The begin and end records carry no value of their own.
    std::vector<GestureRecord> one_gesture(const plug::Param& param, float v) {
        return {{GestureRecord::Begin, &param}, {GestureRecord::Set, &param, v}, {GestureRecord::End, &param}};
    }
    // Flattens an update list into the log it must produce, three records per update in list
    // order, so a reordered or missing update fails the comparison.
    std::vector<GestureRecord> gestures_of(const std::vector<ParamUpdate>& updates) {
        std::vector<GestureRecord> out;
        for (const auto& u : updates) {
            auto g = one_gesture(*u.target, u.normalized);
            out.insert(out.end(), g.begin(), g.end());
        }
        return out;
    }

    EditorInitData data;
    RecordingContext context;
    // These two references point into the context, so the context has to stay declared above them.
    ui::ManualClock& clock = context.manual_clock;
    testing::FakeClipboard& clipboard = context.fake_clipboard;
    VorlixGui gui;
};

TEST_F(EditorUpdate, AFreshStateShowsTheSynthPageWithNothingPending) {
    VorlixGui g = init_editor_state(data, context);
    EXPECT_EQ(g.shell.pending_preset, kNoFactoryPreset);
    EXPECT_FALSE(g.modified);
    EXPECT_EQ(g.train_readout, (std::array<float, 3>{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(g.shell.keyboard_height, 64.0f);
    EXPECT_EQ(g.shell.key_range, (std::pair<uint8_t, uint8_t>(36, 96)));
    EXPECT_FALSE(g.shell.computer_keyboard);  // a CLAP host
    // The API is read while the state is being built, so changing it affects the second state and
    // not the first. That one gets a computer keyboard at octave 4 with velocity 0.7.
    context.api = plug::PluginApi::Standalone;
    VorlixGui standalone = init_editor_state(data, context);
    ASSERT_TRUE(standalone.shell.computer_keyboard);
    EXPECT_EQ(standalone.shell.computer_keyboard->octave, 4);
    EXPECT_FLOAT_EQ(standalone.shell.computer_keyboard->velocity, 0.7f);
}

// The rows are stricter than the C library's strtoull, which skips leading blanks and wraps "-1"
// to the largest value; here both give page 0. 18446744073709551615 is the largest 64-bit number
// and is kept, while one more overflows and falls back to 0 instead of wrapping. "01" reads as
// decimal 1.
TEST(StartPage, ParsesAnUnsignedDecimalWithOnePlusAtMost) {
    struct Case {
        const char* text;
        EditorPage page;
    } cases[] = {{nullptr, 0}, {"", 0},   {"abc", 0}, {"-1", 0},  {"+", 0},  {"18446744073709551616", 0},
                 {"+1", 1},    {"01", 1}, {"3", 3},   {" 1", 0},  {"1 ", 0}, {"18446744073709551615", UINT64_MAX},
                 {"++1", 0},   {"2", 2}};
    for (const Case& c : cases) EXPECT_EQ(parse_start_page(c.text), c.page) << (c.text ? c.text : "(unset)");
}

TEST_F(EditorUpdate, ToggleFormantFlipsItsSwitch) {
    // The index counts from zero, so 1 addresses the second formant's switch. Starting from a
    // known false makes the direction of both flips certain.
    p().f2_on.set_value(false);
    send(editor::ToggleFormant{1});
    EXPECT_EQ(context.log, one_gesture(p().f2_on, 1.0f));
    context.log.clear();
    // The second click reads the value the context stored from the first one, which is why it
    // sends 0.
    send(editor::ToggleFormant{1});
    EXPECT_EQ(context.log, one_gesture(p().f2_on, 0.0f));
}

TEST_F(EditorUpdate, MaskStepSetsProbabilityInRandomAndFlipsABitInBurst) {
    // In Random the sixteen steps act as a level meter: step n asks for (n + 1) / 16, so step 15
    // gives 1.0 and step 0 gives 0.0625. The lowest step therefore does not reach zero.
    p().mask.set_index(int(params::MaskMode::Random));
    send(editor::MaskStepClicked{15});
    EXPECT_EQ(context.log, one_gesture(p().mask_prob, p().mask_prob.plain_to_normalized(1.0f)));
    context.log.clear();
    send(editor::MaskStepClicked{0});
    EXPECT_EQ(context.log, one_gesture(p().mask_prob, p().mask_prob.plain_to_normalized(0.0625f)));
    EXPECT_FLOAT_EQ(p().mask_prob.plain_value(), 0.0625f);

    // In Burst a step is one bit of the 16-bit pattern. Step 3 has the value 8, so 0xFFFF becomes
    // 0xFFF7, sent as a normalized float that must convert back to the exact integer.
    p().mask.set_index(int(params::MaskMode::Burst));
    p().mask_pat.set_value(0xFFFF);
    context.log.clear();
    send(editor::MaskStepClicked{3});
    EXPECT_EQ(context.log, one_gesture(p().mask_pat, p().mask_pat.plain_to_normalized(float(0xFFFF ^ 8))));
    send(editor::MaskStepClicked{3});
    EXPECT_EQ(p().mask_pat.value(), 0xFFFF);  // two clicks restore the pattern
}

TEST_F(EditorUpdate, ParamGesturesReachTheHostInOrder) {
    const ParamRef ref{&p().cycles};
    send(editor::Param{ParamGesture::begin(ref)});
    send(editor::Param{ParamGesture::set(ref, 0.25f)});
    send(editor::Param{ParamGesture::end(ref)});
    // The first three messages log one record apiece, while a set-once expands to a complete
    // begin, set and end. Six records are expected in total.
    send(editor::Param{ParamGesture::set_once(ref, 0.5f)});
    std::vector<GestureRecord> expected = {{GestureRecord::Begin, &p().cycles},
                                           {GestureRecord::Set, &p().cycles, 0.25f},
                                           {GestureRecord::End, &p().cycles}};
    auto once = one_gesture(p().cycles, 0.5f);
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(context.log, expected);
}

// The audio thread must never run a block with half of one action's changes: every update list
// the editor sends (a chain reorder, a loaded or pasted sound) goes to the host as one batch, while
// a widget's own gesture stays outside any batch.
TEST_F(EditorUpdate, EachActionsUpdatesGoToTheHostAsOneBatch) {
    using lumbrel::FxPageMessage;
    // Plays a drag on the effects page: pick up the Reverb, move it over slot 1, let go. The
    // release is needed for the reorder to be finished.
    const auto reorder = [this] {
        send(editor::FxPage{FxPageMessage::select(uint8_t(korvane::params::fx::FxKind::Reverb))});
        send(editor::FxPage{FxPageMessage::slot_entered(1)});
        send(editor::FxPage{FxPageMessage::released()});
    };
    // Fills the clipboard for the paste row below. Without it the paste would fail, log nothing
    // and stop the test at its non-empty check.
    send(editor::Copy{});
    struct Row {
        const char* action;
        std::function<void()> run;
        // The exact number of log records expected, or 0 where the number depends on the sound. A
        // reorder writes all eight slot parameters, three records apiece, so 24.
        size_t gestures;
    } rows[] = {
        {"a chain reorder", reorder, 8 * 3},
        {"a loaded sound", [this] { shell(shell::Browser{browser::Step{true}}); }, 0},
        {"a pasted sound", [this] { send(editor::Paste{}); }, 0},
    };
    for (const Row& row : rows) {
        context.log.clear();
        context.batches.clear();
        row.run();
        ASSERT_FALSE(context.log.empty()) << row.action;
        if (row.gestures) {
            EXPECT_EQ(context.log.size(), row.gestures) << row.action;
        }
        // One pair starting at 0 and reaching the log's size means the batch covers the whole
        // action. A second batch would add another pair, and a gesture sent outside the batch
        // would make the sizes differ.
        EXPECT_EQ(context.batches, (std::vector<std::pair<size_t, size_t>>{{0, context.log.size()}})) << row.action;
        // A depth left above zero would mean a batch was opened without being closed.
        EXPECT_EQ(context.batch_depth, 0) << row.action;
    }
    context.log.clear();
    context.batches.clear();
    send(editor::Param{ParamGesture::set_once(ParamRef{&p().cycles}, 0.5f)});
    EXPECT_EQ(context.log.size(), 3u);
    EXPECT_TRUE(context.batches.empty());
}

TEST_F(EditorUpdate, SelectorNextLoadsTheNextSoundAndMarksItPending) {
    const uint8_t next = gui.shell.browser.order[1];
    auto expected_updates =
        presets::sound_param_updates(p(), presets::factory_sound(presets::factory_preset(next)), next);
    // With nothing applied, the parameter keeps naming the old sound, so the selector has to rely
    // on the pending mark alone.
    context.apply = false;  // the host has not answered yet
    shell(shell::Browser{browser::Step{true}});
    EXPECT_EQ(context.log, gestures_of(expected_updates));
    EXPECT_TRUE(data.link.reset_request->load());
    EXPECT_EQ(gui.shell.pending_preset, next);
    EXPECT_EQ(gui.shell.pending_ticks, 30);

    // Stepping again continues from the pending sound, not from the parameter.
    context.log.clear();
    shell(shell::Browser{browser::Step{true}});
    EXPECT_EQ(gui.shell.pending_preset, gui.shell.browser.order[2]);

    // Unconfirmed, it is dropped at the 31st tick.
    for (int i = 0; i < 30; ++i) tick();
    EXPECT_EQ(gui.shell.pending_preset, gui.shell.browser.order[2]);
    EXPECT_EQ(gui.shell.pending_ticks, 0);
    tick();
    EXPECT_EQ(gui.shell.pending_preset, kNoFactoryPreset);
}

TEST_F(EditorUpdate, APendingSoundClearsAtTheTickThatConfirmsIt) {
    // The parameter already holds 42 right after the pick, yet the mark stays until a tick
    // compares the two. Loading must also leave the sound unmodified, since the values now match
    // the chosen sound.
    shell(shell::Browser{browser::Pick{42}});
    EXPECT_EQ(gui.shell.pending_preset, 42);
    EXPECT_EQ(p().preset.plain_value(), 42.0f);  // the recording host took it
    tick();
    EXPECT_EQ(gui.shell.pending_preset, kNoFactoryPreset);
    EXPECT_FALSE(gui.modified);
}

TEST_F(EditorUpdate, BrowserEnterLoadsTheFirstMatchOnceAndEscapeGoesBack) {
    shell(shell::Browser{browser::Toggle{0}});
    shell(shell::Browser{browser::SetCategory{uint8_t(presets::PresetCategory::Bass)}});
    // Taken while the category filter is set, because this first match is what Enter is expected
    // to load.
    const uint8_t first_bass = browser_matches(gui.shell.browser).front();
    context.log.clear();
    shell(shell::Browser{browser::Confirm{}});
    EXPECT_FALSE(context.log.empty());
    EXPECT_EQ(current_factory_id(p()), first_bass);
    EXPECT_FALSE(gui.shell.browser.open);
    // A second Enter while closed does nothing.
    context.log.clear();
    shell(shell::Browser{browser::Confirm{}});
    EXPECT_TRUE(context.log.empty());

    // Open at the bass, audition another, Escape: back to the bass.
    tick();
    // The bass is now the sound to return to. Stepping loads its neighbour at once, so Escape has
    // to load the bass again rather than merely close the list.
    shell(shell::Browser{browser::Toggle{first_bass}});
    shell(shell::Browser{browser::Step{true}});
    EXPECT_NE(current_factory_id(p()), first_bass);
    tick();
    shell(shell::Browser{browser::Cancel{}});
    EXPECT_EQ(current_factory_id(p()), first_bass);
}

TEST_F(EditorUpdate, CopyThenPasteRoundTripsTheSound) {
    // The value is changed to 2.0 between copy and paste, so 7.5 can only come back through the
    // clipboard text.
    p().cycles.set_plain(7.5f);
    send(editor::Copy{});
    EXPECT_EQ(gui.modulation.notice_text, std::string(kCopiedNotice));
    EXPECT_FALSE(gui.modulation.notice_warning);
    // The clock moves only by hand, so the end of the notice can be compared exactly.
    EXPECT_EQ(gui.modulation.notice_until, clock.now() + 4000.0);
    EXPECT_NE(clipboard.text.find("vorlix-preset v1"), std::string::npos);

    p().cycles.set_plain(2.0f);
    context.log.clear();
    send(editor::Paste{});
    EXPECT_FLOAT_EQ(p().cycles.plain_value(), 7.5f);
    EXPECT_TRUE(data.link.reset_request->load());
    EXPECT_EQ(gui.modulation.notice_text, std::string(kPastedNotice));
    // A pasted sound leaves the "Preset" parameter alone.
    for (const auto& g : context.log) EXPECT_NE(g.param, &p().preset);
}

TEST_F(EditorUpdate, AFailedPasteChangesNothing) {
    // The rows fail at three stages: reading the clipboard, checking the header, and parsing a
    // value after a good header. The last one matters most, since the sound must be parsed as a
    // whole before any parameter is touched.
    struct Case {
        std::string text;
        bool fail;
        std::string notice_start;
    } cases[] = {{"", true, "Paste failed: clipboard read failed: "},
                 {"not a preset", false, "Paste failed: bad header"},
                 {"vorlix-preset v1\ncycles = lots\n", false, "Paste failed: "}};
    for (const Case& c : cases) {
        clipboard.text = c.text;
        clipboard.fail = c.fail;
        context.log.clear();
        // Cleared for each row, so that a raised flag could come only from the paste under test.
        data.link.reset_request->store(false);
        send(editor::Paste{});
        EXPECT_TRUE(context.log.empty());
        EXPECT_FALSE(data.link.reset_request->load());
        ASSERT_TRUE(gui.modulation.notice_text);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The rest of the message may give details.
        EXPECT_EQ(gui.modulation.notice_text->rfind(c.notice_start, 0), 0u) << *gui.modulation.notice_text;
        EXPECT_TRUE(gui.modulation.notice_warning);
    }
}

TEST_F(EditorUpdate, AFailedCopyWarns) {
    clipboard.fail = true;
    send(editor::Copy{});
    ASSERT_TRUE(gui.modulation.notice_text);
    EXPECT_EQ(*gui.modulation.notice_text,
              "Copy failed: clipboard write failed: " + std::string(presets::kClipboardOccupiedError));
    EXPECT_TRUE(gui.modulation.notice_warning);
}

TEST_F(EditorUpdate, TickCopiesTheReadoutHeldKeysAndTheModifiedMark) {
    // Values are placed in the shared link, where the editor picks them up when it polls. Nothing
    // reaches the state before the tick.
    data.link.train_display->store(std::array<float, 3>{8.0f, 11.0f, 255.0f});
    data.link.note_input->held.set(60);
    tick();
    EXPECT_EQ(gui.train_readout, (std::array<float, 3>{8.0f, 11.0f, 255.0f}));
    EXPECT_TRUE(gui.shell.held_keys[60]);
    EXPECT_FALSE(gui.modified);
    // The modified mark is worked out at a tick from the parameters themselves, so a change that
    // came through no editor message is noticed too.
    p().cycles.set_plain(p().cycles.plain_value() + 1.0f);
    tick();
    EXPECT_TRUE(gui.modified);
}

TEST_F(EditorUpdate, HostModulationDoesNotMarkTheSoundModified) {
    // Modulation shifts the effective value and leaves the base value alone. The comparison with
    // the loaded sound must use the base value, or a moving host modulator would make the mark
    // flicker.
    p().cycles.set_modulation(0.3f);
    p().f_cut.set_modulation(-0.2f);
    tick();
    EXPECT_FALSE(gui.modified);
}

TEST_F(EditorUpdate, UiScaleGoesToTheContextAndTheSavedZoom) {
    shell(on_ui_scale_selected(0.75f));
    EXPECT_FLOAT_EQ(context.scale, 0.75f);
    EXPECT_FLOAT_EQ(data.params->ui_zoom->load(), 0.75f);
    // One record in total, so the zoom change before it did not record a size by itself.
    shell(shell::WindowResized{});
    EXPECT_EQ(context.size_records, 1);
}

TEST_F(EditorUpdate, OnScreenKeysQueueNotes) {
    shell(on_key_pressed(60));
    shell(on_key_released(60));
    ASSERT_EQ(data.link.note_input->queue.size(), 2u);
    EXPECT_EQ(data.link.note_input->queue[0], pack_note_on(60, 0.7f));
    EXPECT_EQ(data.link.note_input->queue[1], pack_note_off(60));
}

// Key 60 was already let go, so closing owes a note-off for 64 alone; without it that note would
// keep sounding. The second call must find nothing left, which means releasing also clears the
// list of held keys.
TEST_F(EditorUpdate, ClosingReleasesTheKeysStillHeld) {
    shell(on_key_pressed(60));
    shell(on_key_pressed(64));
    shell(on_key_released(60));
    data.link.note_input->queue.clear();
    release_held_keys(gui.shell);
    ASSERT_EQ(data.link.note_input->queue.size(), 1u);
    EXPECT_EQ(data.link.note_input->queue[0], pack_note_off(64));
    release_held_keys(gui.shell);
    EXPECT_EQ(data.link.note_input->queue.size(), 1u);  // once
}

TEST_F(EditorUpdate, ComputerKeysPlayOnlyStandalone) {
    shell(shell::ComputerKey{{ComputerKeyEvent::Down, 'a'}});
    EXPECT_TRUE(data.link.note_input->queue.empty());

    context.api = plug::PluginApi::Standalone;
    // The keyboard is created with the state, so changing the API alone would not enable it.
    gui = init_editor_state(data, context);
    shell(shell::ComputerKey{{ComputerKeyEvent::Down, 'a'}});
    shell(shell::ComputerKey{{ComputerKeyEvent::Down, 'a'}});  // already held
    // This key moves the octave and queues no note. At octave 4 the key 'a' plays 60 and 'w' one
    // semitone above it, so one octave higher 'w' gives 60 + 1 + 12 = 73.
    shell(shell::ComputerKey{{ComputerKeyEvent::Down, 'x'}});
    shell(shell::ComputerKey{{ComputerKeyEvent::Down, 'w'}});
    shell(shell::ComputerKey{{ComputerKeyEvent::ReleaseAll, 0}});
    ASSERT_EQ(data.link.note_input->queue.size(), 4u);
    EXPECT_EQ(data.link.note_input->queue[0], pack_note_on(60, 0.7f));
    EXPECT_EQ(data.link.note_input->queue[1], pack_note_on(73, 0.7f));
    // The release uses the note that was started, 60, and not the 72 that 'a' would play after the
    // octave change. A note-off for the wrong number would leave the first note hanging.
    EXPECT_EQ(data.link.note_input->queue[2], pack_note_off(60));
    EXPECT_EQ(data.link.note_input->queue[3], pack_note_off(73));
}

ui::KeyInfo key(ui::PhysicalKey physical, ui::NamedKey named = ui::NamedKey::None) {
    ui::KeyInfo k;
    k.physical = physical;
    k.named = named;
    return k;
}

TEST(KeyFilters, ComputerKeysByPositionModifiersAndCapture) {
    using ui::Status;
    // Ctrl, auto-repeat and capture by a widget each stop a press from playing. Shift does not,
    // and the result stays ';' because the key's position counts, not the character it types.
    auto ctrl = key(ui::PhysicalKey::A);
    ctrl.modifiers.ctrl = true;
    auto repeat = key(ui::PhysicalKey::A);
    repeat.repeat = true;
    auto shift = key(ui::PhysicalKey::Semicolon);
    shift.modifiers.shift = true;
    EXPECT_EQ(computer_key_filter(ui::KeyPressed{key(ui::PhysicalKey::A)}, Status::Ignored),
              (ComputerKeyEvent{ComputerKeyEvent::Down, 'a'}));
    EXPECT_EQ(computer_key_filter(ui::KeyPressed{shift}, Status::Ignored), (ComputerKeyEvent{ComputerKeyEvent::Down, ';'}));
    EXPECT_FALSE(computer_key_filter(ui::KeyPressed{ctrl}, Status::Ignored));
    EXPECT_FALSE(computer_key_filter(ui::KeyPressed{repeat}, Status::Ignored));
    EXPECT_FALSE(computer_key_filter(ui::KeyPressed{key(ui::PhysicalKey::A)}, Status::Captured));
    EXPECT_FALSE(computer_key_filter(ui::KeyPressed{key(ui::PhysicalKey::Q)}, Status::Ignored));
    // A release always releases, Ctrl held and captured or not.
    EXPECT_EQ(computer_key_filter(ui::KeyReleased{ctrl}, Status::Captured), (ComputerKeyEvent{ComputerKeyEvent::Up, 'a'}));
    // Key releases go to another window once focus is lost, so every held note has to end here.
    EXPECT_EQ(computer_key_filter(ui::WindowFocusLost{}, Status::Ignored), (ComputerKeyEvent{ComputerKeyEvent::ReleaseAll, 0}));
}

TEST(KeyFilters, BrowserKeys) {
    using ui::Status;
    // The physical key is left unknown, so a match can come only from the key's name.
    auto named = [](ui::NamedKey n) { return ui::KeyPressed{key(ui::PhysicalKey::Unknown, n)}; };
    EXPECT_EQ(browser_key_filter(named(ui::NamedKey::Enter), Status::Ignored), PresetBrowserMessage(browser::Confirm{}));
    EXPECT_FALSE(browser_key_filter(named(ui::NamedKey::Enter), Status::Captured));  // the field submits itself
    EXPECT_EQ(browser_key_filter(named(ui::NamedKey::ArrowDown), Status::Captured), PresetBrowserMessage(browser::Step{true}));
    EXPECT_EQ(browser_key_filter(named(ui::NamedKey::ArrowUp), Status::Captured), PresetBrowserMessage(browser::Step{false}));
    EXPECT_EQ(browser_key_filter(named(ui::NamedKey::Escape), Status::Captured), PresetBrowserMessage(browser::Cancel{}));
    // Acting on the release as well would make one stroke of Escape count twice.
    EXPECT_FALSE(browser_key_filter(ui::KeyReleased{key(ui::PhysicalKey::Escape, ui::NamedKey::Escape)}, Status::Ignored));
}

TEST_F(EditorUpdate, SubscriptionsFollowTheState) {
    // Counts the subscriptions that answer an event with a message, whatever that message is.
    auto count_ticks = [](const std::vector<ui::Subscription<EditorMessage>>& subs, const ui::Event& e) {
        int n = 0;
        for (const auto& s : subs)
            if (auto m = s(e, ui::Status::Ignored)) ++n;
        return n;
    };
    // Later sizes are compared with this one, so adding an unrelated subscription does not break
    // the test. The list is built anew from the state at each call, which is why setting a field
    // directly is enough to change it.
    const size_t base = editor_subscriptions(gui).size();
    EXPECT_EQ(count_ticks(editor_subscriptions(gui), ui::WindowMoved{{0.0f, 0.0f}}), 1);
    EXPECT_EQ(count_ticks(editor_subscriptions(gui), ui::WindowMoved{{0.0f, 1.0f}}), 0);
    // Escape dismisses the modulation notice always, and cancels the browser while it is open.
    const ui::Event escape = ui::KeyPressed{key(ui::PhysicalKey::Escape, ui::NamedKey::Escape)};
    EXPECT_EQ(count_ticks(editor_subscriptions(gui), escape), 1);
    EXPECT_EQ(count_ticks(editor_subscriptions(gui), ui::ButtonReleased{ui::MouseButton::Left}), 2);  // drag, rack
    gui.shell.browser.open = true;
    EXPECT_EQ(editor_subscriptions(gui).size(), base + 1);
    EXPECT_EQ(count_ticks(editor_subscriptions(gui), escape), 2);
    gui.shell.computer_keyboard.emplace();
    // The browser is still open, so its keys and the computer keyboard add one subscription each.
    EXPECT_EQ(editor_subscriptions(gui).size(), base + 2);
}

TEST(ParamsDiffer, ComparesSteppedValuesAgainstTheUnmodulatedOnes) {
    auto params = params::new_instrument_params();
    EXPECT_FALSE(params_differ({}));
    EXPECT_FALSE(params_differ({{&params->cycles, params->cycles.normalized_value()}}));
    EXPECT_TRUE(params_differ({{&params->cycles, params->cycles.normalized_value() + 0.01f}}));
    // An integer update between two steps lands on the current step.
    params->key_oct.set_value(-2);
    // Comparing raw normalized values would report the extra 0.001 as a change. The update has to
    // be rounded to its step first, which gives -2 again.
    const float step = params->key_oct.plain_to_normalized(-2.0f);
    EXPECT_FALSE(params_differ({{&params->key_oct, step + 0.001f}}));
}

TEST(RestoredZoom, ClampsToTheOfferedRange) {
    struct Case {
        // Positive finite values are clamped to 0.5 to 1.25. Zero, negative, NaN and infinite ones
        // are not clamped but replaced by 1.0, so infinity does not become 1.25.
        float in, out;
    } cases[] = {{1.0f, 1.0f}, {0.75f, 0.75f}, {100.0f, 1.25f}, {0.01f, 0.5f}, {0.0f, 1.0f}, {-3.0f, 1.0f},
                 {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {INFINITY, 1.0f}};
    for (const Case& c : cases) EXPECT_EQ(restored_zoom(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vorlix

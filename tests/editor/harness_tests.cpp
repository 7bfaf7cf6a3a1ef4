// The whole editor driven through the toolkit's headless runtime: clicks, typing, keys and ticks
// as a window delivers them, gestures read from a recording context.
#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "lumbrel/fx_displays/fx_display.h"
#include "src/editor/editor_app.h"
#include "src/editor/editor_update.h"
#include "src/editor/preset_views.h"
#include "src/engine/instrument_plugin.h"
#include "src/presets/apply_sound.h"
#include "src/vorlix_display/synth_displays.h"
#include "tests/editor/fake_context.h"
#include "tests/support/wait.h"
#include "toolkit/ui/testing/harness.h"

namespace vorlix {
namespace {

using testing::GestureRecord;

class EditorHarness : public ::testing::Test {
protected:
    void SetUp() override {
        data = testing::make_init_data();
        auto program = std::make_unique<VorlixEditor>(init_editor_state(data, context));
        editor = program.get();
        editor->state().page = kMainPage;
        harness = std::make_unique<ui::testing::Harness<EditorMessage>>(std::move(program), ui::Size{1120, 800});
    }
    VorlixGui& state() { return editor->state(); }
    params::InstrumentParams& p() { return *data.params; }
    int sets_of(const plug::Param& param) const {
        return int(std::count_if(context.log.begin(), context.log.end(),
                                 [&](const GestureRecord& g) { return g.param == &param && g.kind == GestureRecord::Set; }));
    }
    ui::Point at(std::string_view id) {
        auto b = harness->bounds(ui::WidgetId(id));
        EXPECT_TRUE(b) << id;
        return b ? b->center() : ui::Point{};
    }

    EditorInitData data;
    testing::RecordingContext context;
    VorlixEditor* editor = nullptr;
    std::unique_ptr<ui::testing::Harness<EditorMessage>> harness;
};

TEST_F(EditorHarness, OpeningTheBrowserFocusesTheSearchAndTypingFilters) {
    harness->click(at(kSelectorNameId));
    ASSERT_TRUE(state().shell.browser.open);
    harness->type("pad");
    EXPECT_EQ(state().shell.browser.filter.search, "pad");
    const auto pads = browser_matches(state().shell.browser);
    ASSERT_FALSE(pads.empty());
    EXPECT_LT(pads.size(), 150u);

    // Enter in the field confirms once: the first match loads and the browser closes.
    harness->key(ui::NamedKey::Enter);
    EXPECT_FALSE(state().shell.browser.open);
    EXPECT_EQ(sets_of(p().preset), 1);
    EXPECT_EQ(current_factory_id(p()), pads.front());
}

TEST_F(EditorHarness, TheReopenedBrowserTypesAfterItsKeptSearch) {
    harness->click(at(kSelectorNameId));
    harness->type("b");
    harness->type("a");
    harness->type("s");
    harness->key(ui::NamedKey::Escape);
    harness->click(at(kSelectorNameId));
    ASSERT_TRUE(state().shell.browser.open);
    harness->type("s");
    EXPECT_EQ(state().shell.browser.filter.search, "bass");
}

TEST_F(EditorHarness, ArrowsAuditionAndEscapeGoesBack) {
    harness->click(at(kSelectorNameId));
    harness->key(ui::NamedKey::ArrowDown);
    harness->key(ui::NamedKey::ArrowDown);
    const uint8_t auditioned = current_factory_id(p());
    EXPECT_EQ(auditioned, state().shell.browser.order[2]);
    harness->tick();
    harness->key(ui::NamedKey::Escape);
    EXPECT_FALSE(state().shell.browser.open);
    EXPECT_EQ(current_factory_id(p()), 0);
}

TEST_F(EditorHarness, EscapeAfterAuditioningBringsBackTheEditedSound) {
    p().cycles.set_plain(9.0f);
    p().fx.chorus.on->set_plain(1.0f);  // switched on with its mix at 0: the sound text would not keep it
    const auto edited = presets::current_sound_updates(p());
    harness->tick();
    ASSERT_TRUE(state().modified);

    harness->click(at(kSelectorNameId));
    ASSERT_TRUE(state().shell.browser.open);
    harness->key(ui::NamedKey::ArrowDown);
    harness->tick();
    ASSERT_NE(p().cycles.plain_value(), 9.0f);
    data.link.reset_request->store(false);
    harness->key(ui::NamedKey::Escape);

    EXPECT_FALSE(state().shell.browser.open);
    const auto restored = presets::current_sound_updates(p());
    ASSERT_EQ(restored.size(), edited.size());
    for (size_t i = 0; i < edited.size(); ++i)
        EXPECT_NEAR(restored[i].normalized, edited[i].normalized, 1e-5f) << restored[i].target->name();
    EXPECT_TRUE(data.link.reset_request->load());
    harness->tick();
    EXPECT_TRUE(state().modified);
    EXPECT_EQ(state().shell.pending_preset, kNoFactoryPreset);  // the host has it: nothing pending
}

TEST_F(EditorHarness, EscapeBringsTheEditsBackBeforeTheHostAppliedTheAudition) {
    p().cycles.set_plain(9.0f);
    const float edited = p().cycles.normalized_value();
    harness->tick();
    harness->click(at(kSelectorNameId));
    context.apply = false;  // the host takes the gestures later, in the order sent
    harness->key(ui::NamedKey::ArrowDown);
    harness->key(ui::NamedKey::Escape);
    std::vector<float> cycles_sets;
    for (const GestureRecord& g : context.log)
        if (g.param == &p().cycles && g.kind == GestureRecord::Set) cycles_sets.push_back(g.value);
    ASSERT_EQ(cycles_sets.size(), 2u);  // the audition's, then the edited sound's
    EXPECT_FLOAT_EQ(cycles_sets.back(), edited);
}

TEST_F(EditorHarness, EscapeWithoutAuditioningOnlyCloses) {
    p().cycles.set_plain(9.0f);
    harness->tick();
    harness->click(at(kSelectorNameId));
    harness->type("x");
    harness->key(ui::NamedKey::Escape);
    EXPECT_FALSE(state().shell.browser.open);
    EXPECT_TRUE(context.log.empty());
    EXPECT_FALSE(data.link.reset_request->load());
}

TEST_F(EditorHarness, TheBrowserListFollowsTheArrowKeys) {
    harness->click(at(kSelectorNameId));
    const auto list = harness->bounds(ui::WidgetId(kPresetListId));
    ASSERT_TRUE(list);
    auto expect_current_row_shown = [&](int presses) {
        const auto row = harness->bounds(preset_row_id(current_factory_id(p())));
        ASSERT_TRUE(row) << presses;
        EXPECT_GE(row->y, list->y) << presses;
        EXPECT_LE(row->bottom(), list->bottom() + 0.01f) << presses;
    };
    for (int i = 1; i <= 40; ++i) {
        harness->key(ui::NamedKey::ArrowDown);
        harness->tick();
        expect_current_row_shown(i);
    }
    for (int i = 1; i <= 40; ++i) {
        harness->key(ui::NamedKey::ArrowUp);
        harness->tick();
        expect_current_row_shown(-i);
    }
    harness->key(ui::NamedKey::ArrowUp);  // wraps to the last sound
    expect_current_row_shown(-41);
}

TEST_F(EditorHarness, EnterThenEscapeInOneBatchLoadsNoStaleSound) {
    harness->click(at(kSelectorNameId));
    harness->type("bell");
    harness->key(ui::NamedKey::Enter);
    const uint8_t kept = current_factory_id(p());
    harness->key(ui::NamedKey::Escape);  // the browser is closed now: nothing to go back to
    EXPECT_EQ(current_factory_id(p()), kept);
    EXPECT_EQ(sets_of(p().preset), 1);
}

TEST_F(EditorHarness, TheSelectorStepsAndTheTabsSwitchPages) {
    harness->click(at(kSelectorNextId));
    EXPECT_EQ(current_factory_id(p()), state().shell.browser.order[1]);
    harness->tick();
    harness->click(at(kSelectorPrevId));
    EXPECT_EQ(current_factory_id(p()), 0);

    harness->click(at("tab-Mod"));
    EXPECT_EQ(state().page, kModPage);
    harness->click(at("tab-FX"));
    EXPECT_EQ(state().page, kFxPage);
    harness->click(at("tab-Main"));
    EXPECT_EQ(state().page, kMainPage);
}

TEST_F(EditorHarness, AKnobDragSurvivesRebuilds) {
    const ui::Point knob = at("knob-Cycles");
    harness->move(knob);
    harness->press();
    for (int i = 1; i <= 6; ++i) {
        harness->move(knob.x, knob.y - float(6 * i));
        harness->tick();  // the audio thread ran: the view is rebuilt mid-drag
    }
    harness->release();
    ASSERT_FALSE(context.log.empty());
    EXPECT_EQ(context.log.front(), (GestureRecord{GestureRecord::Begin, &p().cycles}));
    EXPECT_EQ(context.log.back(), (GestureRecord{GestureRecord::End, &p().cycles}));
    const auto begins = std::count_if(context.log.begin(), context.log.end(),
                                      [](const GestureRecord& g) { return g.kind == GestureRecord::Begin; });
    EXPECT_EQ(begins, 1);
    EXPECT_GT(sets_of(p().cycles), 1);
    EXPECT_GT(p().cycles.plain_value(), p().cycles.default_plain());
}

TEST_F(EditorHarness, ClosingTheEditorMidDragEndsTheGesture) {
    const ui::Point knob = at("knob-Cycles");
    harness->move(knob);
    harness->press();
    harness->move(knob.x, knob.y - 20.0f);
    harness->close();
    const auto begins = std::count_if(context.log.begin(), context.log.end(),
                                      [](const GestureRecord& g) { return g.kind == GestureRecord::Begin; });
    const auto ends = std::count_if(context.log.begin(), context.log.end(),
                                    [](const GestureRecord& g) { return g.kind == GestureRecord::End; });
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, begins);
}

TEST_F(EditorHarness, AKnobLeavingTheViewMidDragEndsItsGestureAtThatRebuild) {
    const ui::Point knob = at("knob-Cycles");
    harness->move(knob);
    harness->press();
    harness->move(knob.x, knob.y - 20.0f);
    ASSERT_EQ(context.log.front(), (GestureRecord{GestureRecord::Begin, &p().cycles}));
    // The view changes under the drag (here the page, from outside): the tick's rebuild drops the
    // knob, and its End goes out then, not with whatever message comes next.
    state().page = kFxPage;
    harness->tick();
    ASSERT_FALSE(harness->bounds(ui::WidgetId("knob-Cycles")));
    EXPECT_EQ(context.log.back(), (GestureRecord{GestureRecord::End, &p().cycles}));
    const size_t logged = context.log.size();
    harness->move(knob.x, knob.y - 40.0f);
    harness->release();
    harness->tick();
    EXPECT_EQ(context.log.size(), logged);
}

TEST_F(EditorHarness, CopyAndPasteButtonsGoThroughTheClipboard) {
    p().cycles.set_plain(9.0f);
    harness->click(at("header-Copy"));
    ASSERT_TRUE(state().modulation.notice_text);
    EXPECT_EQ(*state().modulation.notice_text, kCopiedNotice);
    p().cycles.set_plain(1.0f);
    harness->click(at("header-Paste"));
    EXPECT_FLOAT_EQ(p().cycles.plain_value(), 9.0f);
    EXPECT_TRUE(data.link.reset_request->load());
}

TEST_F(EditorHarness, APasteOfOrdinaryTextEchoesTheStartOfItsFirstLine) {
    context.fake_clipboard.text = "Dear all, the meeting on Thursday moves to the big room upstairs\nthanks";
    harness->click(at("header-Paste"));
    ASSERT_TRUE(state().modulation.notice_text);
    EXPECT_EQ(*state().modulation.notice_text,
              "Paste failed: bad header: expected vorlix-preset v1, got Dear all, the meeting on\u2026");
    context.fake_clipboard.text = "vorlix-preset v2\n";  // a short echo stays whole
    harness->click(at("header-Paste"));
    EXPECT_EQ(*state().modulation.notice_text, "Paste failed: bad header: expected vorlix-preset v1, got vorlix-preset v2");
}

TEST_F(EditorHarness, ALongNoticeIsCutToTheRoomItHas) {
    context.fake_clipboard.fail = true;  // the empty clipboard's long message
    harness->click(at("header-Paste"));
    const ui::Recording rec = harness->draw();
    const ui::draw::FillText* notice = nullptr;
    const ui::draw::FillText* last_chip = nullptr;
    for (const auto* t : rec.all<ui::draw::FillText>()) {
        if (t->text.starts_with("Paste failed")) notice = t;
        if (t->text == "PL") last_chip = t;
    }
    ASSERT_TRUE(notice && last_chip);
    EXPECT_TRUE(notice->text.ends_with("\u2026")) << notice->text;
    const float width = ui::measure_text(notice->text, notice->style.font, notice->style.size).width;
    ASSERT_EQ(notice->style.align_x, ui::HAlign::Right);
    EXPECT_LE(notice->anchor.x, 1120.0f);
    EXPECT_GT(notice->anchor.x - width, last_chip->anchor.x + 10.0f);
}

TEST_F(EditorHarness, AnEventThatChangesNothingDoesNotRebuild) {
    const int before = harness->ui().rebuild_count();
    harness->modifiers(ui::Modifiers{true, false, false, false});
    harness->focus_lost();  // no computer keyboard in a plug-in host: nothing listens
    harness->draw();
    EXPECT_EQ(harness->ui().rebuild_count(), before);
}

TEST(EditorBeforeAudio, TheFirstTickShowsNoVoicePlaying) {
    // The editor of a plug-in that has not run a block yet: the window's first frame ticks anyway.
    auto plugin = create_plugin();
    EditorInitData data{plugin->params(), plugin->editor_link()};
    auto& p = *data.params;
    p.mask.set_plain(float(params::MaskMode::Random));
    p.mask_prob.set_plain(1.0f);
    testing::RecordingContext context;
    auto program = std::make_unique<VorlixEditor>(init_editor_state(data, context));
    VorlixEditor& editor = *program;
    ui::testing::Harness<EditorMessage> h(std::move(program), ui::Size{1120, 800});
    h.tick();
    EXPECT_EQ(editor.state().train_readout[1], -1.0f);
    const TrainView train = fill_train_snapshot(p, editor.state().train_readout);
    for (size_t k = 0; k < 8; ++k) EXPECT_TRUE(train.sounding[k]) << "period " << k;
}

// What a frame needs after an event: a rebuild of the view, only a redraw, or nothing.
enum class Frame { None, Redraw, Rebuild };

class EditorTicks : public EditorHarness {
protected:
    // The tick, or `event`, as the window shell sends it; then what it asked for.
    Frame after(const std::function<void()>& event) {
        const int before = harness->ui().rebuild_count();
        event();
        const bool redraw = harness->ui().take_redraw();
        harness->draw();  // the frame, as the window draws it
        if (harness->ui().rebuild_count() != before) return Frame::Rebuild;
        return redraw ? Frame::Redraw : Frame::None;
    }
    Frame tick() {
        return after([&] { harness->tick(); });
    }
    void settle() {
        harness->draw();
        harness->ui().take_redraw();
        tick();
        ASSERT_EQ(tick(), Frame::None);
    }
};

TEST_F(EditorTicks, ATickThatFindsNothingNewRebuildsNothingAndDrawsNothing) {
    settle();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tick(), Frame::None);
    // The audio thread ran a silent block: the same readout, the same silent scope.
    data.link.train_display->store(state().train_readout);
    for (int i = 0; i < 256; ++i) korvane::push_scope_sample(*data.link.scope, 0.0f);
    EXPECT_EQ(tick(), Frame::None);
}

TEST_F(EditorTicks, EachThingTheViewShowsMakesItsTickRebuildOnce) {
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"train readout", [&] { data.link.train_display->store(std::array<float, 3>{4.0f, 3.0f, 9.0f}); }},
        {"held key", [&] { data.link.note_input->held.set(64); }},
        {"parameter", [&] { p().cycles.set_plain(p().cycles.plain_value() + 1.0f); }},
        {"host modulation", [&] { p().f_cut.set_modulation(0.25f); }},
        {"source level", [&] { data.link.source_levels->store(std::array<float, 1>{0.5f}); }},
        {"modulation offset", [&] { data.link.mod_offsets->store(std::array<float, 2>{0.0f, 0.2f}); }},
        {"rotor angle", [&] { (*data.link.rotor_phases)[1].store(0.3f); }},
        {"notice expiry", [&] { context.manual_clock.advance(kNoticeMillis + 1.0); }},
    };
    // A notice to expire in its row.
    harness->click(at("header-Copy"));
    settle();
    for (const auto& c : cases) {
        c.change();
        EXPECT_EQ(tick(), Frame::Rebuild) << c.what;
        EXPECT_EQ(tick(), Frame::None) << c.what;
    }
    // The parameter row changed the sound: the mark is on.
    EXPECT_TRUE(state().modified);
    EXPECT_FALSE(state().modulation.notice_live());
}

TEST_F(EditorTicks, TheScopeRedrawsWithoutARebuildWhenItsRingMoves) {
    settle();
    for (int i = 0; i < 2048; ++i) korvane::push_scope_sample(*data.link.scope, std::sin(float(i) * 0.1f));
    EXPECT_EQ(tick(), Frame::Redraw);
    EXPECT_EQ(tick(), Frame::None);
}

TEST_F(EditorTicks, AnAnimatedEffectDisplayAsksForAFrameAtEveryTick) {
    state().page = kFxPage;
    state().fx_page.selected = uint8_t(korvane::params::fx::FxKind::Chorus);
    harness->ui().rebuild();
    tick();  // the first readout
    EXPECT_EQ(tick(), Frame::Redraw);
    EXPECT_EQ(tick(), Frame::Redraw);
}

// The Reverb's echo profile takes longer than a frame: opening the FX page on it draws the
// display without bars instead of working the profile out on the GUI thread, and the profile
// worked out in the background arrives at a later tick, which asks for a frame without a rebuild.
TEST_F(EditorTicks, TheReverbProfileArrivesFromTheBackgroundAtATick) {
    // The right channel's bars: no other part of the page draws in their colour.
    const auto bars = [](const ui::Recording& rec) {
        const ui::Paint bar(lumbrel::display_colors::kSecond.with_alpha(0.85f));
        const auto fills = rec.all<ui::draw::FillPath>();
        return std::count_if(fills.begin(), fills.end(), [&](const auto* f) { return f->paint == bar; });
    };
    settle();
    state().page = kFxPage;
    state().fx_page.selected = uint8_t(korvane::params::fx::FxKind::Reverb);
    harness->ui().rebuild();
    EXPECT_EQ(bars(harness->draw()), 0) << "the first frame worked the profile out on the spot";
    harness->ui().take_redraw();

    // Frames are drawn only when a tick asks for one, as the window draws them.
    const int rebuilds = harness->ui().rebuild_count();
    ptrdiff_t drawn = 0;
    ASSERT_TRUE(test_support::wait_until([&] { return drawn > 0; }, [&] {
        harness->tick();
        if (harness->ui().take_redraw()) drawn = bars(harness->draw());
    })) << "no tick brought the profile";
    EXPECT_EQ(harness->ui().rebuild_count(), rebuilds);
    // Shown: the ticks ask for nothing more.
    EXPECT_EQ(tick(), Frame::None);
}

TEST_F(EditorTicks, ACursorMoveOverNothingDrawsNothing) {
    // Between the header's buttons and its tabs: no widget reacts there.
    const auto copy = harness->bounds(ui::WidgetId("header-Paste"));
    ASSERT_TRUE(copy);
    const ui::Point gap{copy->right() + 60.0f, copy->center().y};
    harness->move(gap);
    settle();
    EXPECT_EQ(after([&] { harness->move(gap.x + 3.0f, gap.y); }), Frame::None);
    EXPECT_EQ(after([&] { harness->move(gap.x + 6.0f, gap.y + 1.0f); }), Frame::None);
    // Onto a button: its hover shows.
    EXPECT_EQ(after([&] { harness->move(copy->center()); }), Frame::Redraw);
}

TEST(EditorLayout, TheTopRowHoldsItsControlsAtEveryWindowSize) {
    for (ui::Size window : {ui::Size{1120, 800}, ui::Size{1400, 1000}, ui::Size{1680, 1200}, ui::Size{2240, 1600}}) {
        auto data = testing::make_init_data();
        testing::RecordingContext context;
        auto program = std::make_unique<VorlixEditor>(init_editor_state(data, context));
        program->state().page = kMainPage;
        ui::testing::Harness<EditorMessage> h(std::move(program), window);
        const auto row = h.bounds(ui::WidgetId("synth-top-row"));
        ASSERT_TRUE(row);
        for (std::string_view id : {"knob-Cycles", "knob-Spread", "knob-Octave", "knob-Drift", "rate-fundamental"}) {
            const auto b = h.bounds(ui::WidgetId(id));
            ASSERT_TRUE(b) << id;
            EXPECT_LE(b->bottom(), row->bottom()) << id << " at " << window.width << "x" << window.height;
        }
        // The Formants card's masking steps stay above the keyboard.
        const auto keys = h.bounds(ui::WidgetId("on-screen-keyboard"));
        const auto steps = h.bounds(ui::WidgetId("mask-steps"));
        ASSERT_TRUE(keys && steps);
        EXPECT_LE(steps->bottom(), keys->y) << window.width << "x" << window.height;
    }
}

}  // namespace
}  // namespace vorlix

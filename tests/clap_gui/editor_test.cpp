// The built Vorlix.clap's editor opened the way a CLAP host opens it: a host with timer-support,
// gui and params embeds the editor in a stand-in X11 window (under Xvfb), drives it from its
// timer, clicks the preset selector's next button and expects the next factory sound as gestures,
// and in the sound.
#include <gtest/gtest.h>


#include "tests/clap_gui/clap_editor_fixture.h"
#include "tests/editor/clean_load.h"
#include "tests/editor/size_requests.h"

namespace {

using namespace clap_gui_test;

TEST_F(ClapEditor, OffersEmbeddedWindowsOfTheHostPlatformAt1120By800) {
    const std::pair<const char*, bool> apis[] = {{CLAP_WINDOW_API_X11, false}, {CLAP_WINDOW_API_X11, true},
                                                 {CLAP_WINDOW_API_WIN32, false}, {CLAP_WINDOW_API_WAYLAND, false},
                                                 {CLAP_WINDOW_API_COCOA, false}, {nullptr, false}};
    for (auto [api, floating] : apis) {
        const bool expected = api && !floating && std::strcmp(api, CLAP_WINDOW_API_X11) == 0;
        EXPECT_EQ(gui->is_api_supported(plugin, api, floating), expected) << (api ? api : "null") << floating;
    }
    const char* preferred = nullptr;
    bool floating = true;
    ASSERT_TRUE(gui->get_preferred_api(plugin, &preferred, &floating));
    EXPECT_STREQ(preferred, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);
    EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, true));

    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, false));  // one editor at a time
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timer_period, 16u);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_EQ(width, 1120u);
    EXPECT_EQ(height, 800u);
    EXPECT_TRUE(gui->can_resize(plugin));
    clap_gui_resize_hints_t hints{};
    ASSERT_TRUE(gui->get_resize_hints(plugin, &hints));
    EXPECT_TRUE(hints.can_resize_horizontally);
    EXPECT_TRUE(hints.can_resize_vertically);
    EXPECT_FALSE(hints.preserve_aspect_ratio);
    // The host's content scale multiplies the physical size.
    ASSERT_TRUE(gui->set_scale(plugin, 1.5));
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_EQ(width, 1680u);
    EXPECT_EQ(height, 1200u);
    EXPECT_FALSE(gui->set_scale(plugin, 0.0));

    clap_window_t foreign{};
    foreign.api = CLAP_WINDOW_API_WIN32;
    EXPECT_FALSE(gui->set_parent(plugin, &foreign));
    EXPECT_FALSE(gui->set_transient(plugin, &foreign));
    gui->suggest_title(plugin, "Vorlix 1");
    gui->destroy(plugin);
    EXPECT_TRUE(host.timers.empty());
}

// The host's scale and size requests, absurd ones among them, before the window opens and while
// it is open (the host granting the editor's own requests): each is refused or applied as the
// editor answers, the size it reports afterwards is the window's, and the next editor opens at
// its usual size.
TEST_F(ClapEditor, TakesOnlyScalesAndSizesWithinItsBounds) {
    host.grant_resize = true;
    const auto reported = [&] {
        uint32_t width = 0, height = 0;
        EXPECT_TRUE(gui->get_size(plugin, &width, &height));
        return std::pair{width, height};
    };
    const auto window_size = [&] {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, editor_window(), &attributes)) return std::pair{0u, 0u};
        return std::pair{unsigned(attributes.width), unsigned(attributes.height)};
    };
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open window" : "no window yet");
        if (open) {
            open_editor();
            ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
        } else {
            ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
        }
        for (const auto& request : vorlix::testing::size_requests()) {
            SCOPED_TRACE(request.describe());
            if (request.is_scale) {
                EXPECT_EQ(gui->set_scale(plugin, request.scale), request.applied);
            } else {
                uint32_t width = request.width, height = request.height;
                EXPECT_TRUE(gui->adjust_size(plugin, &width, &height));
                EXPECT_EQ(std::pair(width, height), std::pair(request.adjusted_w, request.adjusted_h));
                EXPECT_EQ(gui->set_size(plugin, request.width, request.height), request.applied);
            }
            const std::pair after{request.after_w, request.after_h};
            if (open) {
                ASSERT_TRUE(pump_until([&] { return reported() == after && window_size() == after; }))
                    << "reported " << reported().first << " x " << reported().second << ", window "
                    << window_size().first << " x " << window_size().second;
            }
            EXPECT_EQ(reported(), after);
        }
        gui->destroy(plugin);
    }
    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the next editor never drew";
    EXPECT_EQ(reported(), std::pair(1120u, 800u));
    EXPECT_EQ(window_size(), std::pair(1120u, 800u));
}

TEST_F(ClapEditor, DoesNotOpenWithoutTheHostTimer) {
    destroy_plugin();
    host.offer_timer = false;
    create_plugin();
    EXPECT_FALSE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
}

// Choosing between OpenGL and the CPU renderer costs no window of its own: every open makes the
// editor's window and no other. A window and an OpenGL context made only to be thrown away cost
// tens of milliseconds an open, hundreds on the first.
TEST_F(ClapEditor, EveryOpenMakesTheEditorsWindowAndNoOther) {
    XSelectInput(display, parent, SubstructureNotifyMask);
    XSync(display, False);
    for (int open = 0; open < 3; ++open) {
        SCOPED_TRACE("open " + std::to_string(open + 1));
        open_editor();
        ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
        gui->destroy(plugin);
        XSync(display, False);
        int made = 0;
        XEvent event;
        while (XCheckTypedWindowEvent(display, parent, CreateNotify, &event)) ++made;
        EXPECT_EQ(made, 1);
    }
}

TEST_F(ClapEditor, OpensWithTheZoomOfTheRestoredState) {
    const std::optional<std::string> saved = save_state();
    ASSERT_TRUE(saved);
    const std::string field = "\"ui-zoom\":\"1.0\"";
    const size_t at = saved->find(field);
    ASSERT_NE(at, std::string::npos) << saved->substr(0, 400);
    std::string zoomed = *saved;
    zoomed.replace(at, field.size(), "\"ui-zoom\":\"1.5\"");

    destroy_plugin();
    create_plugin();
    ASSERT_TRUE(load_state(zoomed));
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    uint32_t width = 0, height = 0;
    // 1.5 is beyond the largest zoom offered (125 %): the editor opens at that.
    ASSERT_TRUE(gui->get_size(plugin, &width, &height));
    EXPECT_EQ(width, 1400u);
    EXPECT_EQ(height, 1000u);
    gui->destroy(plugin);
}

// The sound after Init in the browse order.
uint8_t next_after_init() { return vorlix::browse_order(vorlix::factory_ids())[1]; }

// The centre of a key of the on-screen keyboard, low on the key where only white keys are.
ui::Point key_centre(int note) {
    const auto layout =
        lumbrel::keyboard_key_range(widget_bounds("on-screen-keyboard"), lumbrel::NoteRange{36, 96});
    return {lumbrel::key_left(layout, note) + layout.white_width / 2, layout.bounds.bottom() - 12};
}

// The first sound the browser lists for a search (Init, which no search here finds, when none).
uint8_t first_match(const std::string& search) {
    vorlix::PresetBrowserState browser = vorlix::init_preset_browser(vorlix::factory_ids());
    browser.filter.search = search;
    const auto matches = vorlix::browser_matches(browser);
    return matches.empty() ? 0 : matches.front();
}

TEST_F(ClapEditor, TheNextButtonLoadsTheNextFactorySoundAndTheAudioThreadPlaysIt) {
    ASSERT_EQ(preset(), 0.0);
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, AudioThread::kBlock));
    auto audio = std::make_unique<AudioThread>(plugin, host);

    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    // The root background, drawn through the plug-in's own OpenGL context, shows in the margin.
    const ui::Image shown = screenshot("clap_editor.png");
    ASSERT_EQ(shown.width, 1120);
    ASSERT_EQ(shown.height, 800);
    EXPECT_EQ(shown.at(1, 400).r, 8);
    EXPECT_EQ(shown.at(1, 400).b, 10);

    // Let the note settle, then click.
    ASSERT_TRUE(pump_until([&] { return audio->blocks() >= 120; }));
    const size_t clicked_at = audio->blocks();
    click_next_sound();
    ASSERT_TRUE(pump_until([&] { return preset() != 0.0; })) << "the click loaded no sound";
    audio->retrigger();
    const size_t heard_by = audio->blocks();
    ASSERT_TRUE(wait_blocks(*audio, 100));
    audio->stop();

    // Every update as begin, value, end, in order; the "Preset" parameter last.
    const std::vector<Sent> got = host.received();
    ASSERT_GE(got.size(), 6u);
    ASSERT_EQ(got.size() % 3, 0u);
    for (size_t i = 0; i < got.size(); i += 3) {
        EXPECT_EQ(got[i].type, kBegin);
        EXPECT_EQ(got[i + 1].type, kValue);
        EXPECT_EQ(got[i + 2].type, kEnd);
        EXPECT_EQ(got[i].id, got[i + 1].id);
        EXPECT_EQ(got[i].id, got[i + 2].id);
    }
    EXPECT_EQ(got[got.size() - 2], (Sent{kValue, kPresetId, double(next_after_init())}));
    EXPECT_EQ(preset(), double(next_after_init()));
    EXPECT_EQ(host.flush_requests.load(), 0);  // it was processing: the next blocks took them
    // The new sound plays and sounds unlike Init.
    const double before = audio->rms(clicked_at - 40, clicked_at);
    const double after = audio->rms(heard_by + 60, heard_by + 100);
    EXPECT_GT(after, 1e-4);
    EXPECT_GT(std::fabs(20.0 * std::log10(after / before)), 1.0) << before << " " << after;

    turn();
    screenshot("clap_editor_after_click.png");
    gui->destroy(plugin);
    EXPECT_TRUE(host.timers.empty());
    plugin->deactivate(plugin);
}

// Several sound loads between two blocks, at several block sizes: every parameter ends as one
// clean load of the last sound leaves it, and the host reads the same before and after the block.
TEST_F(ClapEditor, SoundLoadsBetweenTwoBlocksEndAsOneCleanLoadOfTheLast) {
    constexpr uint32_t kLargest = 2048;
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, kLargest));
    ASSERT_TRUE(plugin->start_processing(plugin));
    std::vector<float> left(kLargest), right(kLargest);
    float* channels[2] = {left.data(), right.data()};
    const auto block = [&](uint32_t frames) {
        clap_audio_buffer_t output{};
        output.data32 = channels;
        output.channel_count = 2;
        const offline_host::EventList none(0);
        clap_process_t process{};
        process.frames_count = frames;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = none.list();
        process.out_events = &host.out;
        plugin->process(plugin, &process);
    };
    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    const std::vector<uint8_t> order = vorlix::browse_order(vorlix::factory_ids());
    size_t position = 0;
    struct Row {
        uint32_t frames;
        int loads;
    };
    for (const Row row : {Row{256, 2}, Row{2048, 12}, Row{64, 1}, Row{512, 40}}) {
        SCOPED_TRACE(std::to_string(row.loads) + " loads between two blocks of " + std::to_string(row.frames));
        block(row.frames);
        for (int i = 0; i < row.loads; ++i) click_next_sound();
        ASSERT_TRUE(barrier()) << "the editor did not handle the clicks";
        position = (position + size_t(row.loads)) % order.size();
        const uint8_t last = order[position];
        for (const bool after_block : {false, true}) {
            if (after_block) block(row.frames);
            EXPECT_EQ(preset(), double(last));
            int differing = 0;
            // As a CLAP host sees them: step indices for stepped parameters.
            for (const auto& v : vorlix::testing::clean_load(last)) {
                differing += value_of(plug::hash_param_id(v.id)) != (v.steps ? std::round(v.normalized * v.steps) : v.normalized);
            }
            EXPECT_EQ(differing, 0) << (after_block ? "after the block" : "before the block");
        }
    }
    gui->destroy(plugin);
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
}

TEST_F(ClapEditor, WhenTheHostIsNotProcessingAClickAsksItToFlush) {
    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    click_next_sound();
    EXPECT_TRUE(pump_until([&] { return host.flush_requests.load() >= 1; })) << "no flush asked for";
    EXPECT_TRUE(host.received().empty());  // the host has not flushed yet
    EXPECT_EQ(preset(), double(next_after_init())) << "but what it reads holds the edit";

    const offline_host::EventList none(0);
    params->flush(plugin, none.list(), &host.out);
    const size_t sent = host.received().size();
    ASSERT_GE(sent, 6u);
    EXPECT_EQ(host.received()[sent - 2], (Sent{kValue, kPresetId, double(next_after_init())}));
    EXPECT_EQ(preset(), double(next_after_init()));
    params->flush(plugin, none.list(), &host.out);
    EXPECT_EQ(host.received().size(), sent);  // each gesture goes out once
    gui->destroy(plugin);
}

TEST_F(ClapEditor, TypingInTheBrowsersSearchFieldReachesIt) {
    ASSERT_TRUE(x11_xtest::available(display)) << "no XTEST on this server";
    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    click_selector_name();
    ASSERT_TRUE(pump_until([&] { return editor_has_keyboard(); })) << "the click did not give the editor the keyboard";
    real_type("bell");
    ASSERT_TRUE(barrier());
    screenshot("clap_editor_browser_bell.png");
    real_key(XK_Return);
    ASSERT_TRUE(barrier());
    flush();

    const uint8_t bell = first_match("bell");
    ASSERT_NE(bell, 0);
    EXPECT_EQ(preset(), double(bell)) << "Enter keeps the first sound the search found";
    gui->destroy(plugin);
}

TEST_F(ClapEditor, EscapeAfterAuditioningBringsBackTheEditedSound) {
    ASSERT_TRUE(x11_xtest::available(display)) << "no XTEST on this server";
    // The user's edit of Init (values are normalised), made before the editor opens.
    const double edited = value_of(kCyclesId) < 0.5 ? value_of(kCyclesId) + 0.3 : value_of(kCyclesId) - 0.3;
    offline_host::EventList change(1);
    change.param_value(0, kCyclesId, edited);
    params->flush(plugin, change.list(), &host.out);
    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    click_selector_name();  // the browser opens on the edited sound
    ASSERT_TRUE(pump_until([&] { return editor_has_keyboard(); })) << "the click did not give the editor the keyboard";
    real_key(XK_Down);
    pump_until([&] {
        flush();
        return preset() == double(next_after_init());
    });
    ASSERT_EQ(preset(), double(next_after_init())) << "Down auditions the next sound";
    ASSERT_GT(std::fabs(value_of(kCyclesId) - edited), 1e-3);
    real_key(XK_Escape);
    ASSERT_TRUE(barrier());
    flush();
    EXPECT_NEAR(value_of(kCyclesId), edited, 1e-4);
    EXPECT_EQ(preset(), 0.0);
    gui->destroy(plugin);
}

TEST_F(ClapEditor, TheReopenedBrowserTypesAfterItsKeptSearch) {
    ASSERT_TRUE(x11_xtest::available(display)) << "no XTEST on this server";
    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    click_selector_name();
    ASSERT_TRUE(pump_until([&] { return editor_has_keyboard(); })) << "the click did not give the editor the keyboard";
    real_type("bas");
    real_key(XK_Escape);
    click_selector_name();
    real_type("s");
    real_key(XK_Return);
    ASSERT_TRUE(barrier());
    flush();

    const uint8_t bass = first_match("bass");
    ASSERT_NE(bass, 0);
    EXPECT_EQ(preset(), double(bass)) << "the search read \"bass\"";
    gui->destroy(plugin);
}

TEST_F(ClapEditor, CopyThenPasteRoundTripsTheSoundThroughTheClipboard) {
    const double cycles = value_of(kCyclesId);
    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    ASSERT_TRUE(barrier()) << "Copy took no clipboard";  // the copy, of the sound as it is now
    // The host changes the sound (values are normalised), then the user pastes.
    const double changed = cycles < 0.5 ? cycles + 0.3 : cycles - 0.3;
    offline_host::EventList change(1);
    change.param_value(0, kCyclesId, changed);
    params->flush(plugin, change.list(), &host.out);
    ASSERT_NEAR(value_of(kCyclesId), changed, 1e-6);
    host.sent_count.store(0);
    click_paste();
    pump_until([&] {
        flush();
        return std::fabs(value_of(kCyclesId) - cycles) < 1e-6;
    });
    EXPECT_NEAR(value_of(kCyclesId), cycles, 1e-6);
    const auto got = host.received();
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const Sent& s) { return s.id == kCyclesId && s.type == kValue; }));
    // A pasted sound leaves the "Preset" parameter alone.
    EXPECT_TRUE(std::none_of(got.begin(), got.end(), [](const Sent& s) { return s.id == kPresetId; }));
    turn();
    screenshot("clap_editor_pasted.png");
    gui->destroy(plugin);
}

TEST_F(ClapEditor, AKnobDragReachesTheHostAsBeginValuesEnd) {
    constexpr clap_id kGainId = plug::hash_param_id("gain");
    double before = -1.0;
    ASSERT_TRUE(params->get_value(plugin, kGainId, &before));
    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    // The Out card's Gain knob: its face (44 px) at the top of the widget.
    const ui::Rect knob = widget_bounds("knob-Gain");
    x11_pointer::drag_vertically(display, editor_window(), int(knob.center().x), int(knob.y + 22), 3, -10,
                                 [&] { turn(); });
    pump_until([&] {
        flush();
        const std::vector<Sent> sent = host.received();
        return !sent.empty() && sent.back().type == kEnd;
    });
    const std::vector<Sent> got = host.received();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.front(), (Sent{kBegin, kGainId, 0.0}));
    EXPECT_EQ(got.back(), (Sent{kEnd, kGainId, 0.0}));
    for (size_t i = 1; i + 1 < got.size(); ++i) EXPECT_EQ(got[i].id, kGainId) << i;
    double after = -1.0;
    ASSERT_TRUE(params->get_value(plugin, kGainId, &after));
    EXPECT_GT(after, before);
    gui->destroy(plugin);
}

// The host loads a state while a knob drag is open: the load wins. The drag's gesture still ends,
// without bringing back a value from before the load; moving on drags from the loaded value.
TEST_F(ClapEditor, AStateLoadedDuringAKnobDragIsNotUndoneByTheRelease) {
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, AudioThread::kBlock));
    auto audio = std::make_unique<AudioThread>(plugin, host);
    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    // Init's Cycles is 3.0.
    const std::optional<std::string> saved = save_state();
    ASSERT_TRUE(saved);
    ASSERT_NE(saved->find("\"cycles\":3.0"), std::string::npos);
    const double loaded = value_of(kCyclesId);
    constexpr int kStep = 20;  // pixels up per move
    const double step = kStep / 300.0;
    const ui::Rect knob = widget_bounds("knob-Cycles");
    const int y = int(knob.y + (knob.width - 12) / 2);
    const auto cycles_events = [&](size_t from, uint16_t type) {
        const std::vector<Sent> got = host.received();
        return std::count_if(got.begin() + long(from), got.end(), [&](const Sent& s) { return s.type == type && s.id == kCyclesId; });
    };
    for (const int moves_after_load : {0, 1}) {
        SCOPED_TRACE(std::to_string(moves_after_load) + " moves after the load");
        // Each drag a few pixels from the last, so that no press counts as a double click.
        const int x = int(knob.center().x) - 4 + 8 * moves_after_load;
        const size_t sent_before = host.received().size();
        x11_pointer::move_to(display, x, y);
        turn();
        x11_pointer::button(display, editor_window(), true, x, y);
        turn();
        for (int i = 0; i < 3; ++i) {
            x11_pointer::move_to(display, x, y - kStep);
            turn();
        }
        ASSERT_TRUE(pump_until([&] { return value_of(kCyclesId) > loaded + 2.5 * step; })) << "the drag did not reach the host";

        ASSERT_TRUE(load_state(*saved));
        EXPECT_EQ(value_of(kCyclesId), loaded);
        const size_t sent_at_load = host.received().size();
        for (int i = 0; i < moves_after_load; ++i) {
            x11_pointer::move_to(display, x, y - kStep);
            turn();
        }
        x11_pointer::button(display, editor_window(), false, x, y);
        ASSERT_TRUE(barrier()) << "the editor did not handle the release";
        ASSERT_TRUE(pump_until([&] { return cycles_events(sent_before, kEnd) > 0; })) << "the gesture never ended";
        ASSERT_TRUE(wait_blocks(*audio, 4));

        const double expected = loaded + moves_after_load * step;
        EXPECT_NEAR(value_of(kCyclesId), expected, 1e-4);
        const std::vector<Sent> got = host.received();
        for (size_t i = sent_at_load; i < got.size(); ++i) {
            if (got[i].type == kValue && got[i].id == kCyclesId) {
                EXPECT_NEAR(got[i].value, expected, 1e-4) << "a value after the load";
            }
        }
        EXPECT_EQ(cycles_events(sent_before, kBegin), 1);
        EXPECT_EQ(cycles_events(sent_before, kEnd), 1);
        const std::optional<std::string> after = save_state();
        ASSERT_TRUE(after);
        if (moves_after_load == 0) {
            EXPECT_NE(after->find("\"cycles\":3.0"), std::string::npos);
        }
        ASSERT_TRUE(load_state(*saved));
    }
    gui->destroy(plugin);
    audio->stop();
    plugin->deactivate(plugin);
}

TEST_F(ClapEditor, AKeyOfTheKeyboardSoundsWhileHeldAndStopsOnReleaseAndOnClose) {
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, AudioThread::kBlock));
    auto audio = std::make_unique<AudioThread>(plugin, host, false);
    open_editor();
    ASSERT_TRUE(pump_until_shown()) << "the editor never drew";
    auto blocks = [&](size_t n) { ASSERT_TRUE(wait_blocks(*audio, n)) << "the audio thread stalled"; };
    auto last = [&](size_t n) { return audio->rms(audio->blocks() - n, audio->blocks()); };
    // Pressed: until the note sounds, then the level once the attack is over.
    auto press = [&](ui::Point p) {
        x11_pointer::move_to(display, int(p.x), int(p.y));
        x11_pointer::button(display, editor_window(), true, int(p.x), int(p.y));
        EXPECT_TRUE(pump_until([&] { return last(1) > 1e-4; })) << "the key's note never sounded";
        blocks(60);
        return last(40);
    };
    blocks(40);
    const double silence = last(40);
    const ui::Point c4 = key_centre(60);
    const double held = press(c4);
    screenshot("clap_editor_key_held.png");
    x11_pointer::button(display, editor_window(), false, int(c4.x), int(c4.y));
    ASSERT_TRUE(barrier());
    blocks(400);  // past the release of the amplitude envelope and the effects' tails
    const double released = last(40);
    const double held_again = press(c4);
    gui->destroy(plugin);  // closed with the key down
    blocks(400);
    const double closed = last(40);
    audio->stop();
    EXPECT_LT(silence, 1e-6);
    EXPECT_GT(held, 1e-3);
    EXPECT_GT(held_again, 1e-3);
    EXPECT_LT(released, held * 1e-3) << "the key's note outlived its release";
    EXPECT_LT(closed, held * 1e-3) << "the key's note outlived the editor";
    EXPECT_TRUE(host.timers.empty());
    plugin->deactivate(plugin);
}

TEST_F(ClapEditor, OpensAndClosesFiftyTimes) {
    for (int i = 0; i < 50; ++i) {
        open_editor();
        ASSERT_TRUE(pump_until([&] { return test_support::viewable(display, editor_window()); })) << "opening " << i;
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(gui->get_size(plugin, &width, &height));
        ASSERT_EQ(width, 1120u);
        ASSERT_TRUE(gui->hide(plugin));
        gui->destroy(plugin);
        ASSERT_TRUE(host.timers.empty());
        XSync(display, False);
        ASSERT_EQ(editor_window(), 0u) << "opening " << i;
    }
    EXPECT_EQ(host.next_timer, clap_id(51));
}

}  // namespace

// The instrument through the CLAP adapter's C interface, its editor at work on the host's main
// thread while the host's audio thread plays notes. Under ThreadSanitizer (label threads) this
// finds any data race between the editor and the engine on the adapter's real path; natively it
// checks that every value the editor sent reaches the instance and the host.
#include <gtest/gtest.h>

#include <clap/entry.h>
#include <clap/ext/gui.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "framework/clap/param_values.h"
#include "tests/clap_gui/fake_host.h"
#include "tests/instrument_threads/editor_session.h"
#include "tools/offline_host/clap_host.h"

namespace instrument_threads {
namespace {

using clap_gui_test::FakeHost;

#ifdef _WIN32
constexpr const char* kWindowApi = CLAP_WINDOW_API_WIN32;
#else
// Every platform but Windows takes the X11 name. The same constant goes to both create and the
// window struct, so the two agree.
constexpr const char* kWindowApi = CLAP_WINDOW_API_X11;
#endif

// What the host learns from the parameter events the plug-in sends: the last value of each id and
// the gestures begun and ended. Written by the thread that processes or flushes, without
// allocating; read once that thread is done.
class HostView {
public:
    // Sorting the ids lets index() use a binary search, and sizing the vectors here means that
    // take() only writes to existing elements on the audio thread.
    explicit HostView(std::vector<clap_id> ids) : ids_(std::move(ids)) {
        std::sort(ids_.begin(), ids_.end());
        // NaN marks a parameter the host has heard nothing about; it compares equal to no number.
        last_.assign(ids_.size(), std::nan(""));
        begins_.assign(ids_.size(), 0);
        ends_.assign(ids_.size(), 0);
        // The list points back at this object, so a HostView must stay where it was built; a
        // copy's events would still land in the original.
        out_.ctx = this;
        // The C callback can hold no captures and finds its HostView through ctx. That is also why
        // events can be recorded through the const pointer that out() returns.
        out_.try_push = [](const clap_output_events_t* list, const clap_event_header_t* e) {
            return static_cast<HostView*>(list->ctx)->take(*e);
        };
    }
    const clap_output_events_t* out() const { return &out_; }
    // The accessors do not check the id, so callers may pass only ids given to the constructor.
    double last(clap_id id) const { return last_[index(id)]; }
    int begins(clap_id id) const { return begins_[index(id)]; }
    int ends(clap_id id) const { return ends_[index(id)]; }
    int unknown_ids() const { return unknown_; }

private:
    // For an absent id this gives the place where it would be inserted: with ids 3 and 7, asking
    // for 5 returns 1, which belongs to 7. take() therefore compares the id it finds.
    size_t index(clap_id id) const { return size_t(std::lower_bound(ids_.begin(), ids_.end(), id) - ids_.begin()); }
    bool take(const clap_event_header_t& e) {
        clap_id id = CLAP_INVALID_ID;
        // The cast works because a CLAP event struct begins with its header, and the type tells
        // which struct it is.
        if (e.type == CLAP_EVENT_PARAM_VALUE) id = reinterpret_cast<const clap_event_param_value_t&>(e).param_id;
        else if (e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e.type == CLAP_EVENT_PARAM_GESTURE_END)
            id = reinterpret_cast<const clap_event_param_gesture_t&>(e).param_id;
        else return true;
        const size_t i = index(id);
        if (i == ids_.size() || ids_[i] != id) {
            // An unknown id is counted but still accepted, so the plug-in sees no failed push; the
            // test requires the count to be zero at the end.
            ++unknown_;
            return true;
        }
        if (e.type == CLAP_EVENT_PARAM_VALUE) last_[i] = reinterpret_cast<const clap_event_param_value_t&>(e).value;
        else if (e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN) ++begins_[i];
        else ++ends_[i];
        return true;
    }

    // Nothing here is atomic or locked. The test reads these members only after audio.stop() has
    // joined the writing thread.
    std::vector<clap_id> ids_;
    std::vector<double> last_;
    std::vector<int> begins_, ends_;
    int unknown_ = 0;
    clap_output_events_t out_{};
};

// The host's audio thread's blocks through clap_plugin_t, 256 frames each.
class ClapBlocks {
public:
    // The note events are built once, before the audio thread starts, and the same lists are
    // reused for each strike and release.
    ClapBlocks(const clap_plugin_t* plugin, const HostView& view) : plugin_(plugin), view_(view) {
        for (int16_t key : AudioLoop::kChord) {
            strike_.note_on(0, key, 0.8);
            release_.note_off(0, key);
        }
        // The buffer points into this object's own arrays, so a ClapBlocks must not be copied or
        // moved while in use.
        output_.data32 = channels_;
        output_.channel_count = 2;
    }
    void block(size_t b, AudioLoop::Chord chord) {
        // CLAP wants start_processing called on the audio thread, and block 0 is the first call
        // made there. If the plug-in refuses, later blocks return at once, though AudioLoop still
        // counts them.
        if (b == 0) processing_ = plugin_->start_processing(plugin_);
        if (!processing_) return;
        clap_process_t process{};
        // The time is in samples: block 3 starts at 3 * 256 = 768.
        process.steady_time = int64_t(b * 256);
        process.frames_count = 256;
        process.audio_outputs = &output_;
        process.audio_outputs_count = 1;
        process.in_events = (chord == AudioLoop::Chord::Strike    ? strike_
                             : chord == AudioLoop::Chord::Release ? release_
                                                                  : none_)
                                .list();
        process.out_events = view_.out();
        plugin_->process(plugin_, &process);
    }
    // AudioLoop calls this on the audio thread after its last block, where CLAP wants
    // stop_processing; it is skipped if processing never started.
    void done() {
        if (processing_) plugin_->stop_processing(plugin_);
    }

private:
    const clap_plugin_t* plugin_;
    const HostView& view_;
    offline_host::EventList strike_{4}, release_{4}, none_{0};
    float left_[256]{}, right_[256]{};
    float* channels_[2] = {left_, right_};
    clap_audio_buffer_t output_{};
    bool processing_ = false;
};

// Each write takes the full size offered, so the plug-in never has to handle a short write. If the
// save fails, the bytes gathered so far are dropped.
std::optional<std::string> save(const clap_plugin_t* plugin, const clap_plugin_state_t& state) {
    std::string bytes;
    clap_ostream_t out{};
    out.ctx = &bytes;
    out.write = [](const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t {
        static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(buffer), size_t(size));
        return int64_t(size);
    };
    if (!state.save(plugin, &out)) return std::nullopt;
    return bytes;
}

bool load(const clap_plugin_t* plugin, const clap_plugin_state_t& state, const std::string& bytes) {
    std::string_view rest = bytes;
    clap_istream_t in{};
    in.ctx = &rest;
    // The view in ctx shrinks with each read. With 10 bytes left and reads of 4, the results are
    // 4, 4, 2 and then 0, which CLAP takes as the end of the stream.
    in.read = [](const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t {
        auto& left = *static_cast<std::string_view*>(s->ctx);
        const size_t n = std::min<size_t>(left.size(), size_t(size));
        std::memcpy(buffer, left.data(), n);
        left.remove_prefix(n);
        return int64_t(n);
    };
    return state.load(plugin, &in);
}

TEST(ClapInstrumentThreads, TheEditorEditsLoadsAndReordersWhileTheAudioThreadPlays) {
    ASSERT_TRUE(clap_entry.init(""));
    const auto* factory = static_cast<const clap_plugin_factory_t*>(clap_entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    ASSERT_NE(factory, nullptr);
    FakeHost host;
    const clap_plugin_t* plugin =
        factory->create_plugin(factory, &host.host, factory->get_plugin_descriptor(factory, 0)->id);
    ASSERT_NE(plugin, nullptr);
    // Extensions may be queried only after the plug-in's init has succeeded.
    ASSERT_TRUE(plugin->init(plugin));
    const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    const auto* timer = static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    const auto* state = static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    ASSERT_TRUE(gui && timer && params && state);
    // The maximum of 256 frames matches the block length and the channel arrays in ClapBlocks.
    ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 256));
    // CLAP fixes this order: create, then set_parent for an embedded window, then show. The false
    // asks for an embedded window rather than a floating one.
    ASSERT_TRUE(gui->create(plugin, kWindowApi, false));
    clap_window_t window{};
    window.api = kWindowApi;
    window.ptr = reinterpret_cast<void*>(uintptr_t(1));  // the headless editor opens no window
    ASSERT_TRUE(gui->set_parent(plugin, &window));
    ASSERT_TRUE(gui->show(plugin));
    HeadlessEditor* editor = HeadlessEditor::open();
    ASSERT_NE(editor, nullptr);

    std::vector<clap_id> ids;
    for (uint32_t i = 0; i < params->count(plugin); ++i) {
        clap_param_info_t info{};
        ASSERT_TRUE(params->get_info(plugin, i, &info));
        ids.push_back(info.id);
    }
    HostView view(ids);
    // Reads a value as the host would, through the params extension, and converts it from CLAP's
    // scale to the normalized one that the editor's values use.
    auto host_value = [&](const plug::ParamEntry& e) {
        double v = std::nan("");
        EXPECT_TRUE(params->get_value(plugin, plug::hash_param_id(e.id), &v)) << e.id;
        return plug::clap_adapter::from_clap_value(*e.param, v);
    };

    ClapBlocks blocks(plugin, view);
    // The thread starts inside this constructor, so view and blocks must already exist. Being
    // declared later, audio is also destroyed first, which joins the thread even when an assertion
    // leaves the test early.
    AudioLoop audio([&](size_t b, AudioLoop::Chord chord) { blocks.block(b, chord); }, [&] { blocks.done(); });
    // The timers are walked over a copy, so a callback that registers or removes one cannot
    // invalidate the loop.
    EditorSession session(*editor, {[&] {
                                        for (clap_id id : std::vector<clap_id>(host.timers)) timer->on_timer(plugin, id);
                                    },
                                    [&] { return audio.blocks(); }, [&] { return save(plugin, *state); },
                                    [&](const std::string& bytes) { return load(plugin, *state, bytes); }});
    session.settle();
    // play() cycles through seven kinds of action, so 14 rounds perform each kind twice.
    session.play(14);
    const auto [expected, sent] = session.last_round();
    // Joining the audio thread here makes it possible to read the view and to flush, which must
    // not run at the same time as process.
    audio.stop();
    EXPECT_GT(editor->ticks(), 14) << "the editor ticks on the audio thread's blocks";

    // Whatever the editor left for the host goes out in a flush; then the host's values, the
    // plug-in's and the editor's agree with what the editor last sent, and the rest is the
    // loaded state's.
    const offline_host::EventList none(0);
    params->flush(plugin, none.list(), view.out());
    EXPECT_EQ(view.unknown_ids(), 0);
    const plug::ParamMap& map = editor->map();
    for (size_t i = 0; i < map.size(); ++i) {
        const plug::ParamEntry& e = map[i];
        const clap_id id = plug::hash_param_id(e.id);
        // A parameter that was never touched passes with zero on both sides.
        EXPECT_EQ(view.begins(id), view.ends(id)) << e.id << ": every gesture ended";
        EXPECT_TRUE(same_value(*e.param, host_value(e), expected[i]))
            << e.id << ": " << host_value(e) << ", expected " << expected[i];
        EXPECT_TRUE(same_value(*e.param, e.param->normalized_value(), expected[i])) << e.id;
        // Parameters the editor did not send in the last round are skipped. The host may have
        // heard nothing about them, or only a value from an earlier round that the state load has
        // since replaced.
        if (sent[i]) {
            EXPECT_TRUE(same_value(*e.param, plug::clap_adapter::from_clap_value(*e.param, view.last(id)), expected[i]))
                << e.id << ": the host last heard " << view.last(id) << ", the editor sent " << expected[i];
        }
    }

    // Teardown reverses the setup: the editor goes first, and deactivate is allowed because the
    // audio thread has already stopped processing. The editor pointer must not be used after this.
    gui->destroy(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    clap_entry.deinit();
}

}  // namespace
}  // namespace instrument_threads

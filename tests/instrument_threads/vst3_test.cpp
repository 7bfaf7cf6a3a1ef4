// The instrument through the VST3 adapter's COM interfaces, with one object and with a separate
// controller, its editor at work on the host's main thread while the host's audio thread plays
// notes. Under ThreadSanitizer (label threads) this finds any data race between the editor and the
// engine on the adapter's real path; natively it checks that every value the editor sent reaches
// the processing instance, the controller and the host.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/vst3/param_table.h"
#include "tests/instrument_threads/editor_session.h"
#include "tests/vst3/host.h"
#include "tests/vst3/instance.h"

// Declared by hand because the entry point is linked in, not looked up in a loaded module; the C
// linkage must match the exported name.
extern "C" void* V3_API GetPluginFactory();

namespace instrument_threads {
namespace {

using namespace vst3_test;

#ifdef _WIN32
constexpr const char* kNativeWindow = "HWND";
#else
constexpr const char* kNativeWindow = "X11EmbedWindowID";
#endif

// Each half reads the same bytes through a stream of its own, so one's reading position cannot
// affect the other's. If the component refuses the state, the controller is not given it.
bool load(Instance& instance, const std::string& bytes) {
    MemoryStream for_component(bytes), for_controller(bytes);
    return api(instance.component)->set_state(instance.component, for_component.stream()) == kOk &&
           api(instance.controller)->set_component_state(instance.controller, for_controller.stream()) == kOk;
}

TEST(Vst3InstrumentThreads, TheEditorEditsLoadsAndReordersWhileTheAudioThreadPlays) {
    auto** factory = static_cast<v3_plugin_factory**>(GetPluginFactory());
    ASSERT_NE(factory, nullptr);
    for (ControllerMode mode : {ControllerMode::SameObject, ControllerMode::Separate}) {
        SCOPED_TRACE(mode_name(mode));
        HostContext host(true);
        ComponentHandler handler;
        PlugFrame frame;
        {
            // The inner scope destroys the instance before the frame's references are counted,
            // while the host, handler and frame outlive it.
            Instance instance(factory, kVorlixClassId, mode, host);
            ASSERT_TRUE(instance.ok());
            v3_edit_controller** controller = instance.controller;
            api(controller)->set_component_handler(controller, handler.handler());
            instance.activate(48000.0, 256);
            v3_plugin_view** view = api(controller)->create_view(controller, "editor");
            ASSERT_NE(view, nullptr);
            ASSERT_EQ(api(view)->set_frame(view, frame.frame()), kOk);
            // HeadlessEditor::attach ignores its parent, so any non-null handle will do here.
            ASSERT_EQ(api(view)->attached(view, reinterpret_cast<void*>(uintptr_t(1)), kNativeWindow), kOk);
            // Looked up only now, because attach() is what sets the pointer.
            HeadlessEditor* editor = HeadlessEditor::open();
            ASSERT_NE(editor, nullptr);

            // Filled before the audio loop starts; from then on its callback only picks one of
            // them for each block.
            EventList strike, let_go, none;
            for (int16_t key : AudioLoop::kChord) {
                strike.note_on(0, key, 0.8f);
                let_go.note_off(0, key);
            }
            Block block(256);
            AudioLoop audio([&](size_t, AudioLoop::Chord chord) {
                instance.process(block, nullptr,
                                 chord == AudioLoop::Chord::Strike    ? &strike
                                 : chord == AudioLoop::Chord::Release ? &let_go
                                                                      : &none);
            });
            // The session works through these four callbacks: run the timers, count the audio
            // blocks, save the state and load it.
            EditorSession session(*editor, {[&] {
                                                frame.run_timers();
                                                host.run_timers();
                                            },
                                            [&] { return audio.blocks(); },
                                            [&]() -> std::optional<std::string> {
                                                std::string bytes = instance.component_state();
                                                // Instance reports a failed save as this text, so it
                                                // must match exactly, or the marker would pass for
                                                // saved state.
                                                if (bytes == "<get_state failed>") return std::nullopt;
                                                return bytes;
                                            },
                                            [&](const std::string& bytes) { return load(instance, bytes); }});
            session.settle();
            session.play(14);
            // Marks where the last round starts in the handler's log. With 40 edits logged by now,
            // only those from index 40 on count as what the host last heard.
            const size_t edits_before = handler.edits.size();
            const auto [expected, sent] = session.last_round();
            // Must come before the process call below, which would otherwise run on this thread
            // alongside the audio thread's.
            audio.stop();
            EXPECT_GT(editor->ticks(), 14) << "the editor ticks on the audio thread's blocks";

            // After one more block, the processing instance (whose parameters the editor reads),
            // the controller and the host agree with what the editor last sent, and the rest is
            // the loaded state's.
            Block last(256);
            ASSERT_EQ(instance.process(last), kOk);
            std::map<v3_param_id, double> performed;
            std::map<v3_param_id, int> open;
            for (size_t i = 0; i < handler.edits.size(); ++i) {
                const ComponentHandler::Edit& edit = handler.edits[i];
                if (edit.kind == 'p' && i >= edits_before) performed[edit.id] = edit.value;
                // The balance covers the whole log, not only the last round: b, p, p, e adds 1, 0,
                // 0 and -1 and ends at 0.
                open[edit.id] += edit.kind == 'b' ? 1 : edit.kind == 'e' ? -1 : 0;
            }
            const plug::ParamMap& map = editor->map();
            // expected and sent are indexed by position in this map, while the handler's log and
            // the controller go by the host's id, hence the conversion.
            for (size_t i = 0; i < map.size(); ++i) {
                const plug::ParamEntry& e = map[i];
                const v3_param_id id = plug::vst3::host_param_id(e.id);
                // A parameter that was never touched gets a fresh 0 from operator[] and passes.
                EXPECT_EQ(open[id], 0) << e.id << ": every gesture ended";
                const float controller_value = float(api(controller)->get_parameter_normalised(controller, id));
                EXPECT_TRUE(same_value(*e.param, e.param->normalized_value(), expected[i])) << e.id;
                EXPECT_TRUE(same_value(*e.param, controller_value, expected[i]))
                    << e.id << ": the controller has " << controller_value << ", expected " << expected[i];
                // Only what the editor sent in the last round has to appear as a performed edit;
                // other values may come from the loaded state.
                if (sent[i]) {
                    // Stops the test here, since performed[id] would insert 0 for a missing id and
                    // compare that instead.
                    ASSERT_TRUE(performed.count(id)) << e.id << ": the host never heard of it";
                    EXPECT_TRUE(same_value(*e.param, float(performed[id]), expected[i]))
                        << e.id << ": the host last heard " << performed[id] << ", the editor sent " << expected[i];
                }
            }

            // The view goes before the instance: its editor refers to the instance's map. A count
            // of 0 from release shows that nobody else still holds the view.
            api(view)->removed(view);
            api(view)->set_frame(view, nullptr);
            EXPECT_EQ(release(view), 0u);
            EXPECT_TRUE(instance.close());
        }
        // Checked after the scope closes, so that references held by either the view or the
        // instance have had to go.
        EXPECT_EQ(frame.refs(), 0);
    }
    release(factory);
}

}  // namespace
}  // namespace instrument_threads

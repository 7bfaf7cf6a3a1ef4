/*
 * Answers editor messages by changing the editor state and sending gestures to the host, and turns
 * raw window events into those messages. A message enters at update_editor; a shell message passes
 * through update_shell first, whose code decides whether a tick refresh, a factory sound load or
 * nothing follows. The last reading kept in ViewSources lets a tick find out that nothing moved
 * and leave the view alone. A chosen sound stays pending in the shell until the host reports it
 * back or a tick count runs out. When the editor closes, the release and end functions need the
 * note input and the context to be still there.
 */
#include "src/editor/editor_update.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "framework/params/utf8.h"
#include "src/presets/apply_sound.h"
#include "src/presets/clipboard.h"
#include "src/presets/factory_bank.h"

namespace vorlix {

namespace {

// Gathers the call operators of several lambdas in one object, so that std::visit picks a lambda
// by the type of the alternative held. An alternative that no lambda accepts is a compile error,
// so a new message type must get its branch.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

// The reader's messages echo what they found ("…, got <the whole first line>"); in a one-line
// notice the echo is cut to its start.
std::string shorten_echo(std::string message) {
    constexpr std::string_view kGot = ", got ";
    constexpr size_t kEchoCharacters = 24;
    // The last ", got " is taken as the start of the echo; a message without one comes back whole.
    const size_t at = message.rfind(kGot);
    if (at == std::string::npos) return message;
    size_t end = at + kGot.size(), characters = 0;
    // Counts characters, not bytes, so the cut never splits a UTF-8 sequence. A length of 0 is
    // raised to 1, which keeps the loop moving. An echo of 30 ASCII letters keeps 24 and gets the
    // ellipsis; one of exactly 24 stays as it is.
    while (end < message.size() && characters < kEchoCharacters) {
        end += std::max<size_t>(plug::utf8_sequence_length(std::string_view(message).substr(end)), 1);
        ++characters;
    }
    if (end < message.size()) message.replace(end, std::string::npos, "\u2026");
    return message;
}

void show_notice(VorlixGui& g, std::string text, bool warning) {
    lumbrel::show_notice_owned(g.modulation, std::move(text), warning);
}

// Every widget gesture passes here on its way to the host.
void forward_gesture(VorlixGui& g, const ParamGesture& gesture) {
    // The record sees the gesture on its way out, which is how settle_open_gestures and
    // end_open_gestures later know what still needs an End. A Begin sent around it would be
    // unknown to them; complete gestures may go directly.
    g.open_gestures.forward(gesture, [&](const ParamGesture& x) { send_param_gesture(*g.shell.context, x); });
}

// Hover and flash refer to what was shown before the switch, so they are cleared together with it,
// also when the page asked for is the current one.
void set_page(VorlixGui& g, EditorPage page) {
    g.page = page;
    g.modulation.hovered_row.reset();
    g.modulation.hovered_target = lumbrel::kNoDest;
    g.modulation.flash_until.reset();
}

// A whole sound goes to the host in the load's order; the audio thread then starts afresh.
void load_sound(VorlixGui& g, const std::vector<ParamUpdate>& updates) {
    // The updates are handed over before the flag is raised. The release store lets a thread that
    // reads the flag with acquire also see what this thread wrote before it.
    send_param_updates(*g.shell.context, updates);
    if (g.link.reset_request) g.link.reset_request->store(true, std::memory_order_release);
}

// The id is used twice: to look up the sound and to build the updates with it. A pasted sound
// gives kNoFactoryPreset in the second place.
void load_factory_sound(VorlixGui& g, uint8_t id) {
    load_sound(g, presets::sound_param_updates(*g.params, presets::factory_sound(presets::factory_preset(id)), id));
}

// After update_shell a cancelled browser and a confirmed one both look merely closed, so the
// message itself has to tell them apart.
bool is_browser_cancel(const ShellMessage& m) {
    auto* b = std::get_if<shell::Browser>(&m);
    return b && std::holds_alternative<browser::Cancel>(b->message);
}

// Opened on an edited sound, the browser keeps that sound, so that Escape can bring back the
// edits once another sound was loaded over them (whether or not the host has applied it yet).
void follow_browser(VorlixGui& g, bool was_open, bool cancelled, bool loaded) {
    ShellState& s = g.shell;
    if (!was_open && s.browser.open) {
        g.sound_at_open.reset();
        // The Toggle message brought id_at_open. When it is kNoFactoryPreset, no factory id can
        // bring the sound back, so its values are copied now, before a load replaces them.
        if (s.browser.id_at_open == kNoFactoryPreset)
            g.sound_at_open = EditedSound{current_factory_id(*g.params), presets::current_sound_updates(*g.params)};
        return;
    }
    // This comes before the test for closing, so a message that loads and closes at once is
    // counted too.
    if (g.sound_at_open && loaded) g.sound_at_open->replaced = true;
    if (!was_open || s.browser.open) return;
    // Without a load since the opening, the host still has the edits and nothing is sent. With
    // one, this is the only load of the message: for such a sound update_preset_browser answers
    // Cancel with kNoFactoryPreset.
    if (cancelled && g.sound_at_open && g.sound_at_open->replaced) {
        load_sound(g, g.sound_at_open->updates);
        // Like a chosen sound: the browser steps on from it before the host reports it back.
        s.pending_preset = g.sound_at_open->preset;
        s.pending_ticks = 30;
    }
    // Cleared last, because the restore above reads the updates and the preset from it.
    g.sound_at_open.reset();
}

// Stores `v`; true when its bits differ from what was there (so a NaN equals itself).
bool store(float& slot, float v) {
    // Comparing bits also tells 0.0 from -0.0, which then counts as a move.
    const bool moved = std::bit_cast<uint32_t>(slot) != std::bit_cast<uint32_t>(v);
    slot = v;
    return moved;
}

// The tick refresh; true when anything the view shows moved.
bool tick_refresh(VorlixGui& g) {
    bool moved = false;
    // The results are joined with |= and not ||, so each slot is stored even after an earlier one
    // has moved. A skipped slot would keep its old value and show up as a move on the next tick.
    for (size_t i = 0; i < g.train_readout.size(); ++i)
        moved |= store(g.train_readout[i], g.link.train_display ? g.link.train_display->load(i) : 0.0f);
    // Must run before the flag is tested below, since this is what raises params_moved.
    moved |= refresh_view_sources(g);
    // The mark is a function of the parameter values: worked out again only after one moved.
    if (g.sources.params_moved) {
        // The flag starts out true, so the first tick works the mark out. Refreshes between ticks
        // may raise it as well, and it stays up until a tick lowers it here.
        g.sources.params_moved = false;
        const uint8_t cur = current_factory_id(*g.params);
        const bool modified = params_differ(
            presets::sound_param_updates(*g.params, presets::factory_sound(presets::factory_preset(cur)), cur));
        moved |= modified != g.modified;
        g.modified = modified;
    }
    return moved;
}

// Forgets the pending preset once the host reports it or the wait is over. Set to 30, the count
// reaches 0 after thirty ticks and the 31st clears the preset, so a host that never takes the
// change cannot hold the browser on it for good.
void pending_step(ShellState& s, uint8_t cur) {
    if (s.pending_preset == kNoFactoryPreset) return;
    if (s.pending_preset == cur || s.pending_ticks == 0) s.pending_preset = kNoFactoryPreset;
    else --s.pending_ticks;
}

// Without a note input the event is dropped, while the callers' key flags still change.
void push_note(ShellState& s, PackedNoteEvent e) {
    if (s.note_input) push_note_event(*s.note_input, e);
}

void toggle_formant(VorlixGui& g, uint64_t index) {
    auto& p = *g.params;
    plug::BoolParam* on[] = {&p.f1_on, &p.f2_on, &p.f3_on};
    // Tested before the array is read: valid indices are 0 to 2, others are ignored.
    if (index > 2) return;
    plug::BoolParam& param = *on[index];
    auto& ctx = *g.shell.context;
    ctx.begin_gesture(param);
    // From 0.5 upwards the switch counts as on, so 1.0 sends 0 and 0.0 sends 1.
    ctx.set_normalized(param, param.normalized_value() >= 0.5f ? 0.0f : 1.0f);
    ctx.end_gesture(param);
}

void click_mask_step(VorlixGui& g, uint64_t step) {
    auto& p = *g.params;
    // Sixteen steps, 0 to 15; the bound also keeps the shift below within 16 bits.
    if (step > 15) return;
    auto& ctx = *g.shell.context;
    plug::Param* target = nullptr;
    float normalized = 0.0f;
    // In Random mode a click sets the probability instead of a pattern bit: step 0 asks for
    // 0.0625, step 7 for 0.5 and step 15 for 1.0.
    if (p.mask.plain_value() == float(params::MaskMode::Random)) {
        target = &p.mask_prob;
        normalized = p.mask_prob.plain_to_normalized(float(step + 1) * 0.0625f);
    } else {
        target = &p.mask_pat;
        // The exclusive or flips one step and keeps the others: with pattern 5 (steps 0 and 2 on),
        // clicking step 1 gives 7 and clicking step 2 gives 1. A 16-bit pattern fits a float
        // exactly, so the trip through the plain value loses no bit.
        const int pattern = int(p.mask_pat.plain_value()) ^ (1 << step);
        normalized = p.mask_pat.plain_to_normalized(float(pattern));
    }
    ctx.begin_gesture(*target);
    ctx.set_normalized(*target, normalized);
    ctx.end_gesture(*target);
}

}  // namespace

uint8_t current_factory_id(const params::InstrumentParams& params) {
    // The fraction is cut off, and the range is tested while the value is still an int: narrowed
    // first, 300 would become 44 and pass for a factory id.
    const int id = int(params.preset.plain_value());
    return id >= 1 && id <= 149 ? uint8_t(id) : 0;
}

void send_param_gesture(plug::EditorContext& context, const ParamGesture& g) {
    // A gesture without a parameter has no receiver and is dropped.
    if (!g.target.param) return;
    const plug::Param& p = *g.target.param;
    switch (g.kind) {
        case ParamGesture::Kind::Begin: context.begin_gesture(p); break;
        case ParamGesture::Kind::Set: context.set_normalized(p, g.normalized); break;
        case ParamGesture::Kind::End: context.end_gesture(p); break;
        // A change with no drag around it still needs its own begin and end, because hosts use
        // them to bracket automation and undo.
        case ParamGesture::Kind::SetOnce:
            context.begin_gesture(p);
            context.set_normalized(p, g.normalized);
            context.end_gesture(p);
            break;
    }
}

void send_param_updates(plug::EditorContext& context, const std::vector<ParamUpdate>& updates) {
    // One action's updates: the audio thread must never run a block with half of them.
    const plug::GestureBatch batch(context);
    // The batch object lives until the function returns, so the whole loop falls within it. Each
    // parameter's gesture is closed before the next one begins, and the targets must not be null.
    for (const ParamUpdate& u : updates) {
        context.begin_gesture(*u.target);
        context.set_normalized(*u.target, u.normalized);
        context.end_gesture(*u.target);
    }
}

bool refresh_view_sources(VorlixGui& g) {
    ViewSources& s = g.sources;
    const EditorLink& link = g.link;
    const auto& rotor = link.rotor_phases;
    // Two slots for each parameter and one for each live value; a missing source adds none. Ten
    // parameters, four source levels and three rotor angles need 27.
    const size_t count = 2 * s.params.size() + (link.source_levels ? link.source_levels->size() : 0) +
                         (link.mod_offsets ? link.mod_offsets->size() : 0) + (rotor ? rotor->size() : 0);
    // NaN marks a slot as not yet read, so the first ordinary value stored there counts as moved.
    // While the count stays the same, the vector is reused.
    if (s.values.size() != count) s.values.assign(count, std::numeric_limits<float>::quiet_NaN());
    // The slots are walked in one fixed order: parameters, source levels, modulation offsets,
    // rotor angles. A source added to the walk must be added to the count as well, or the index
    // runs past the end.
    size_t i = 0;
    bool params = false;
    // Parameter moves are gathered apart from live values, since the modified mark depends on the
    // former alone.
    for (const plug::Param* p : s.params) {
        params |= store(s.values[i++], p->normalized_value());
        params |= store(s.values[i++], p->modulated_normalized_value());
    }
    bool moved = params;
    for (const LiveValues* live : {link.source_levels.get(), link.mod_offsets.get()})
        if (live)
            for (size_t k = 0; k < live->size(); ++k) moved |= store(s.values[i++], live->load(k));
    // Relaxed loads are enough: each angle is shown by itself and orders no other data.
    if (rotor)
        for (const auto& angle : *rotor) moved |= store(s.values[i++], angle.load(std::memory_order_relaxed));
    const ModUiState& mod = g.modulation;
    // Both marks end with time and not by a message. Comparing them with the last reading makes
    // the tick after their end report a change, so that the view drops them.
    const bool notice = mod.notice_live();
    const bool flash = mod.flash_until && mod.now() < *mod.flash_until;
    moved |= notice != s.notice || flash != s.flash;
    s.notice = notice;
    s.flash = flash;
    // Only raised here, never lowered: update_editor ignores the returned value, and the next tick
    // must still learn of the move.
    if (params) s.params_moved = true;
    return moved;
}

// Stops at the first difference; an empty list gives false.
bool params_differ(const std::vector<ParamUpdate>& updates) {
    for (const ParamUpdate& u : updates) {
        const plug::Param& p = *u.target;
        // The wanted value goes to plain and back so that it lands on the step a parameter would
        // hold. Compared raw, a value between two steps could keep the mark on although the sound
        // is unedited.
        const float wanted = p.plain_to_normalized(p.normalized_to_plain(u.normalized));
        // The unmodulated value: host modulation must not switch the mark on.
        if (std::fabs(wanted - p.normalized_value()) > 1e-4f) return true;
    }
    return false;
}

// Changes the shell state and leaves loading to the caller, since a load needs the parameters,
// which the shell does not hold. The factory ids end at 149, so the two codes cannot be mistaken
// for one.
std::pair<uint8_t, ui::Task> update_shell(ShellState& s, const ShellMessage& message, uint8_t cur) {
    return std::visit(
        Overloaded{
            [&](const shell::Tick&) -> std::pair<uint8_t, ui::Task> {
                pending_step(s, cur);
                // Read whole on each tick; update_editor compares the flags with its earlier copy
                // to see whether a key changed.
                if (s.note_input) s.held_keys = held_note_flags(*s.note_input);
                return {kShellTicked, ui::Task::none()};
            },
            [&](const shell::WindowResized&) -> std::pair<uint8_t, ui::Task> {
                if (s.context) s.context->record_window_size();
                return {kShellNothing, ui::Task::none()};
            },
            [&](const shell::SetUiScale& m) -> std::pair<uint8_t, ui::Task> {
                // The negated comparison turns away NaN along with zero and negative scales; the
                // second test turns away infinity.
                if (!(m.scale > 0.0f) || !std::isfinite(m.scale)) return {kShellNothing, ui::Task::none()};
                if (s.context) s.context->set_user_scale(m.scale);
                if (s.ui_zoom) s.ui_zoom->store(m.scale);
                return {kShellNothing, ui::Task::none()};
            },
            [&](const shell::Browser& m) -> std::pair<uint8_t, ui::Task> {
                // Counts on from the sound just chosen. With 12 in the parameter and 20 pending,
                // the next step starts from 20, so quick steps do not repeat themselves while the
                // host catches up.
                const uint8_t id_in = s.pending_preset != kNoFactoryPreset ? s.pending_preset : cur;
                auto [id, task] = update_preset_browser(s.browser, m.message, id_in);
                // No sound was chosen: an earlier pending preset keeps its remaining ticks.
                if (id == kNoFactoryPreset) return {kShellNothing, std::move(task)};
                s.pending_preset = id;
                s.pending_ticks = 30;
                return {id, std::move(task)};
            },
            [&](const shell::KeyPressed& m) -> std::pair<uint8_t, ui::Task> {
                // The mask keeps the index within the 128 flags; 130 would become 2.
                const auto note = uint8_t(m.note & 0x7F);
                // Remembered so that release_held_keys can end the note if the editor closes
                // before the key is let go.
                s.pressed_keys[note] = true;
                push_note(s, pack_note_on(note, 0.7f));
                return {kShellNothing, ui::Task::none()};
            },
            [&](const shell::KeyReleased& m) -> std::pair<uint8_t, ui::Task> {
                const auto note = uint8_t(m.note & 0x7F);
                s.pressed_keys[note] = false;
                push_note(s, pack_note_off(note));
                return {kShellNothing, ui::Task::none()};
            },
            [&](const shell::ComputerKey& m) -> std::pair<uint8_t, ui::Task> {
                if (!s.computer_keyboard) return {kShellNothing, ui::Task::none()};
                ComputerKeyboard& kb = *s.computer_keyboard;
                const ComputerKeyEvent& e = m.event;
                // Sent when the window loses focus: the key releases then go elsewhere, and the
                // notes would sound on. The note to end is taken from the slot, and free slots are
                // skipped.
                if (e.kind == ComputerKeyEvent::ReleaseAll) {
                    for (auto& slot : kb.slots) {
                        if (!slot.pressed) continue;
                        slot.pressed = false;
                        push_note(s, pack_note_off(slot.note));
                    }
                } else if (auto note = e.kind == ComputerKeyEvent::Up ? keyboard_key_up(kb, e.key)
                                                                       : keyboard_key_down(kb, e.key)) {
                    // Reached only when the keyboard answered with an event; a key that yields
                    // none sends nothing.
                    push_note(s, *note);
                }
                return {kShellNothing, ui::Task::none()};
            },
        },
        message);
}

// Runs the branch for the message and returns the task that says whether the view is rebuilt.
// Before a rebuild the sources are read again, so the next tick compares with what the view shows
// and does not rebuild for the same values.
ui::Task update_editor(VorlixGui& g, EditorMessage message) {
    ui::Task task = std::visit(
        Overloaded{
            [&](editor::Shell& m) -> ui::Task {
                // These copies are taken first because update_shell changes the originals.
                const bool was_open = g.shell.browser.open;
                const std::array<bool, 128> held = g.shell.held_keys;
                const uint8_t pending = g.shell.pending_preset;
                auto [code, task] = update_shell(g.shell, m.message, current_factory_id(*g.params));
                // Code 0 is a load too: it stands for the Init sound.
                const bool load = code != kShellTicked && code != kShellNothing;
                // Most ticks find nothing new: the view and the window stay as they are.
                bool unchanged = false;
                if (code == kShellTicked) {
                    const bool moved = tick_refresh(g);
                    // The refresh has already run in full by now. Key flags and the pending preset
                    // are compared separately because tick_refresh does not cover them.
                    unchanged = !moved && held == g.shell.held_keys && pending == g.shell.pending_preset;
                } else if (load) {
                    load_factory_sound(g, code);
                }
                // Needs the state from before and after the message, so it runs once the shell and
                // any load are done.
                follow_browser(g, was_open, is_browser_cancel(m.message), load);
                if (unchanged) return ui::Task::unchanged();
                // A structured binding is not moved implicitly on return, so the move is spelled
                // out.
                return std::move(task);
            },
            [&](editor::Param& m) -> ui::Task {
                forward_gesture(g, m.gesture);
                return ui::Task::none();
            },
            [&](editor::Copy&) -> ui::Task {
                auto r = presets::copy_sound_to_clipboard(*g.params, g.shell.context->clipboard());
                if (r) show_notice(g, kCopiedNotice, false);
                else show_notice(g, "Copy failed: " + r.error(), true);
                return ui::Task::none();
            },
            [&](editor::Paste&) -> ui::Task {
                auto r = presets::paste_sound_from_clipboard(g.shell.context->clipboard());
                // A failed paste leaves here before anything is sent, so the current sound stays.
                if (!r) {
                    show_notice(g, "Paste failed: " + shorten_echo(r.error()), true);
                    return ui::Task::none();
                }
                load_sound(g, presets::sound_param_updates(*g.params, *r, kNoFactoryPreset));
                show_notice(g, kPastedNotice, false);
                return ui::Task::none();
            },
            [&](editor::SetPage& m) -> ui::Task {
                set_page(g, m.page);
                return ui::Task::none();
            },
            [&](editor::ToggleFormant& m) -> ui::Task {
                toggle_formant(g, m.index);
                return ui::Task::none();
            },
            [&](editor::MaskStepClicked& m) -> ui::Task {
                click_mask_step(g, m.step);
                return ui::Task::none();
            },
            [&](editor::Mod& m) -> ui::Task {
                // The view shows the cursor only under a dragged source.
                const bool unseen_move = m.message.kind == ModMessage::Kind::CursorMoved &&
                                         g.modulation.dragged == lumbrel::kNoSource;
                // Whether the move is unseen was settled before this call, which may change the
                // dragged source.
                auto action = lumbrel::update_modulation(g.modulation, m.message, g.params->mod);
                if (!action) return unseen_move ? ui::Task::unchanged() : ui::Task::none();
                switch (action->kind) {
                    // Forward passes on one part of a gesture that may stay open, so it goes
                    // through the record; Apply sends gestures that are already complete.
                    case ModAction::Kind::Forward: forward_gesture(g, action->gesture); break;
                    case ModAction::Kind::Apply: send_param_updates(*g.shell.context, action->updates); break;
                    case ModAction::Kind::OpenModPage: set_page(g, kModPage); break;
                }
                return ui::Task::none();
            },
            [&](editor::FxPage& m) -> ui::Task {
                FxPageAction action = lumbrel::update_fx_page(g.fx_page, m.message, g.params->fx);
                switch (action.kind) {
                    case FxPageAction::Kind::Forward: forward_gesture(g, action.gesture); break;
                    case FxPageAction::Kind::Apply: send_param_updates(*g.shell.context, action.updates); break;
                    case FxPageAction::Kind::Nothing: break;
                }
                return ui::Task::none();
            },
        },
        message);
    // The view built next reads the sources as they are now.
    if (task.rebuilds()) refresh_view_sources(g);
    return task;
}

// Without a context there is nowhere to send the Ends, and the record stays as it is.
void settle_open_gestures(VorlixGui& g) {
    if (g.shell.context)
        g.open_gestures.settle([&](const ParamGesture& x) { send_param_gesture(*g.shell.context, x); });
}

void end_open_gestures(VorlixGui& g) {
    // Sent directly and not through forward_gesture, which would feed the Ends back into the
    // record being emptied.
    if (g.shell.context)
        g.open_gestures.end_all([&](const ParamGesture& x) { send_param_gesture(*g.shell.context, x); });
}

// Each flag is cleared as its note off goes out, so a second call sends nothing. The two keyboards
// are kept apart: a note held on both gets two note offs.
void release_held_keys(ShellState& s) {
    for (size_t note = 0; note < s.pressed_keys.size(); ++note) {
        if (!s.pressed_keys[note]) continue;
        s.pressed_keys[note] = false;
        push_note(s, pack_note_off(uint8_t(note)));
    }
    if (s.computer_keyboard) {
        for (auto& slot : s.computer_keyboard->slots) {
            if (!slot.pressed) continue;
            slot.pressed = false;
            push_note(s, pack_note_off(slot.note));
        }
    }
}

std::optional<PresetBrowserMessage> browser_key_filter(const ui::Event& event, ui::Status status) {
    auto* k = std::get_if<ui::KeyPressed>(&event);
    if (!k) return std::nullopt;
    switch (k->key.named) {
        case ui::NamedKey::Enter:
            // A captured Enter belongs to the widget that took it. The arrows and Escape ignore
            // the status, so they also work while the search field, which has the focus after
            // opening, takes the typing.
            if (status == ui::Status::Captured) return std::nullopt;
            return browser::Confirm{};
        case ui::NamedKey::ArrowDown: return browser::Step{true};
        case ui::NamedKey::ArrowUp: return browser::Step{false};
        case ui::NamedKey::Escape: return browser::Cancel{};
        default: return std::nullopt;
    }
}

namespace {
// Works from the key's position and not from what it prints, so the playing pattern keeps its
// shape on other layouts: the key that prints z on a German keyboard still gives 'y' here.
std::optional<char32_t> computer_key_character(ui::PhysicalKey key) {
    using P = ui::PhysicalKey;
    switch (key) {
        case P::A: return 'a';
        case P::W: return 'w';
        case P::S: return 's';
        case P::E: return 'e';
        case P::D: return 'd';
        case P::F: return 'f';
        case P::T: return 't';
        case P::G: return 'g';
        case P::Y: return 'y';
        case P::H: return 'h';
        case P::U: return 'u';
        case P::J: return 'j';
        case P::K: return 'k';
        case P::O: return 'o';
        case P::L: return 'l';
        case P::P: return 'p';
        case P::Semicolon: return ';';
        case P::Quote: return '\'';
        case P::Z: return 'z';
        case P::X: return 'x';
        default: return std::nullopt;
    }
}
}  // namespace

std::optional<ComputerKeyEvent> computer_key_filter(const ui::Event& event, ui::Status status) {
    if (std::holds_alternative<ui::WindowFocusLost>(event)) return ComputerKeyEvent{ComputerKeyEvent::ReleaseAll, 0};
    if (auto* p = std::get_if<ui::KeyPressed>(&event)) {
        // Text typed into a field, repeats of a held key and shortcuts with Ctrl or Alt must not
        // start notes.
        if (status == ui::Status::Captured || p->key.repeat || p->key.modifiers.ctrl || p->key.modifiers.alt)
            return std::nullopt;
        if (auto c = computer_key_character(p->key.physical)) return ComputerKeyEvent{ComputerKeyEvent::Down, *c};
        return std::nullopt;
    }
    if (auto* r = std::get_if<ui::KeyReleased>(&event)) {
        // Releases pass without the tests above. If Ctrl went down while a note was held,
        // filtering its release would leave the note sounding.
        if (auto c = computer_key_character(r->key.physical)) return ComputerKeyEvent{ComputerKeyEvent::Up, *c};
    }
    return std::nullopt;
}

namespace {
// Built in place: GCC 12 warns falsely about a copied variant that may hold a string.
template <class T, class... A>
EditorMessage shell_message(A&&... a) {
    return EditorMessage(std::in_place_type<editor::Shell>,
                         editor::Shell{ShellMessage(std::in_place_type<T>, std::forward<A>(a)...)});
}
}  // namespace

std::vector<ui::Subscription<EditorMessage>> editor_subscriptions(const VorlixGui& g) {
    // The filters capture nothing of the state; the state decides here which of them are in the
    // list.
    std::vector<ui::Subscription<EditorMessage>> subs;
    if (g.shell.computer_keyboard) {
        subs.push_back([](const ui::Event& e, ui::Status s) -> std::optional<EditorMessage> {
            if (auto k = computer_key_filter(e, s)) return shell_message<shell::ComputerKey>(*k);
            return std::nullopt;
        });
    }
    // The window shell's tick: a move to exactly (0, 0) after the audio thread ran.
    subs.push_back([](const ui::Event& e, ui::Status) -> std::optional<EditorMessage> {
        if (auto* m = std::get_if<ui::WindowMoved>(&e); m && m->position.x == 0.0f && m->position.y == 0.0f)
            return shell_message<shell::Tick>();
        return std::nullopt;
    });
    subs.push_back([](const ui::Event& e, ui::Status) -> std::optional<EditorMessage> {
        if (std::holds_alternative<ui::WindowResized>(e)) return shell_message<shell::WindowResized>();
        return std::nullopt;
    });
    if (g.shell.browser.open) {
        subs.push_back([](const ui::Event& e, ui::Status s) -> std::optional<EditorMessage> {
            if (auto m = browser_key_filter(e, s)) return shell_message<shell::Browser>(std::move(*m));
            return std::nullopt;
        });
    }
    subs.push_back(lumbrel::mod_drag_subscription<EditorMessage>(wrap_mod_message));
    // Every left-button release ends a rack-row drag, wherever it happens.
    subs.push_back([](const ui::Event& e, ui::Status) -> std::optional<EditorMessage> {
        if (auto* r = std::get_if<ui::ButtonReleased>(&e); r && r->button == ui::MouseButton::Left)
            return wrap_fx_page_message(FxPageMessage::released());
        return std::nullopt;
    });
    return subs;
}

}  // namespace vorlix

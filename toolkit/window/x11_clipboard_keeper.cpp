#include "toolkit/window/x11_clipboard_keeper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/ui/services.h"

namespace ui::x11_clipboard_keeper {
namespace {

using Clock = std::chrono::steady_clock;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
// A reply or an event, which XCB allocates with malloc.
template <class T>
using Owned = std::unique_ptr<T, FreeDeleter>;

class Keeper {
public:
    // Connects to `display_name` and starts serving; nothing (with `why`) when it cannot.
    static std::unique_ptr<Keeper> start(const std::string& display_name, std::string& why);
    // Offers the text to a clipboard manager (see kHandoverTimeout), then stops serving.
    ~Keeper();
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    const std::string& display_name() const { return display_name_; }
    // False in a child forked from the process that made it: the thread did not come along and
    // the connection is the parent's.
    bool made_here() const { return pid_ == getpid(); }
    bool connected() const { return !xcb_connection_has_error(connection_); }

    Result<Ok> hold(std::string text);
    std::optional<std::string> held_text() {
        std::lock_guard lock(mutex_);
        if (!owned_ || !text_) return std::nullopt;
        return *text_;
    }

private:
    Keeper() = default;
    void serve();
    // True when the event ends the handover.
    bool handle(const xcb_generic_event_t& event);
    // The reply to the request numbered `sequence`; nothing when it is an error or did not come in
    // time (by the handover's deadline, and before the keeper is told to stop when none runs yet).
    template <class Reply>
    Owned<Reply> reply_to(unsigned sequence);
    void answer(const xcb_selection_request_event_t& request);
    bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property, const std::string& text);
    bool convert_each(xcb_window_t requestor, xcb_atom_t property, const std::string& text);
    void update_owned();
    bool start_handover();
    // The keeper's thread looks at the connection again: another thread's wait for a reply may
    // have read events into XCB's queue, where polling the socket does not see them.
    void wake() {
        const uint64_t one = 1;
        if (write(wake_fd_, &one, sizeof one) < 0) {
        }
    }

    std::string display_name_;
    pid_t pid_ = 0;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    struct {
        xcb_atom_t clipboard, targets, multiple, atom_pair, utf8, utf8_plain, manager, save_targets, transfer;
    } atoms_{};
    size_t largest_text_ = 0;  // what one request can carry (larger texts would need INCR)
    int wake_fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::optional<Clock::time_point> handover_deadline_;  // while a handover runs; the keeper's thread's

    // Shared with the callers' threads.
    std::mutex mutex_;
    std::shared_ptr<const std::string> text_;
    bool owned_ = false;
    uint64_t holds_ = 0;
};

std::unique_ptr<Keeper> Keeper::start(const std::string& display_name, std::string& why) {
    std::unique_ptr<Keeper> keeper(new Keeper);
    keeper->display_name_ = display_name;
    keeper->pid_ = getpid();
    int screen_number = 0;
    xcb_connection_t* c = xcb_connect(display_name.c_str(), &screen_number);
    keeper->connection_ = c;
    if (xcb_connection_has_error(c)) {
        why = "no connection to the display " + display_name;
        return nullptr;
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screen_number && screen.rem > 1; ++i) xcb_screen_next(&screen);
    keeper->window_ = xcb_generate_id(c);
    // Never mapped: it only owns the selection and receives what the owner is sent.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, keeper->window_, screen.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);

    auto& a = keeper->atoms_;
    const std::pair<xcb_atom_t*, const char*> names[] = {
        {&a.clipboard, "CLIPBOARD"},   {&a.targets, "TARGETS"},
        {&a.multiple, "MULTIPLE"},     {&a.atom_pair, "ATOM_PAIR"},
        {&a.utf8, "UTF8_STRING"},      {&a.utf8_plain, "text/plain;charset=utf-8"},
        {&a.manager, "CLIPBOARD_MANAGER"}, {&a.save_targets, "SAVE_TARGETS"},
        {&a.transfer, "_UI_CLIPBOARD_SAVE"}};
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto& [atom, name] : names) cookies.push_back(xcb_intern_atom(c, 0, uint16_t(strlen(name)), name));
    for (size_t i = 0; i < cookies.size(); ++i) {
        Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        if (!reply) {
            why = "the display did not answer";
            return nullptr;
        }
        *names[i].first = reply->atom;
    }
    // In 4-byte units; a property change's own fields take 24 bytes of it.
    const size_t request_bytes = size_t(xcb_get_maximum_request_length(c)) * 4;
    keeper->largest_text_ = request_bytes > 64 ? request_bytes - 64 : 0;

    keeper->wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (keeper->wake_fd_ < 0) {
        why = "no event descriptor for the clipboard's thread";
        return nullptr;
    }
    keeper->thread_ = std::thread([k = keeper.get()] { k->serve(); });
    return keeper;
}

Keeper::~Keeper() {
    if (thread_.joinable()) {
        stopping_.store(true);
        wake();
        thread_.join();
    }
    if (wake_fd_ >= 0) close(wake_fd_);
    if (connection_) xcb_disconnect(connection_);  // the selection goes with the connection
}

Result<Ok> Keeper::hold(std::string text) {
    auto shared = std::make_shared<const std::string>(std::move(text));
    bool owned = false;
    {
        std::lock_guard lock(mutex_);
        ++holds_;
        text_ = std::move(shared);
        xcb_set_selection_owner(connection_, window_, atoms_.clipboard, XCB_CURRENT_TIME);
        Owned<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atoms_.clipboard), nullptr));
        owned_ = owned = reply && reply->owner == window_;
    }
    wake();
    if (!connected()) return Error{unknown_clipboard_error("the connection to the display was lost")};
    if (!owned) return Error{unknown_clipboard_error(kClipboardPlaceTextFailure)};
    return Ok{};
}

// Every wait of the thread ends by a deadline once the keeper is told to stop, so the join does
// too, even with a server that stays connected and no longer answers.
void Keeper::serve() {
    const int socket = xcb_get_file_descriptor(connection_);
    for (;;) {
        while (Owned<xcb_generic_event_t> event{xcb_poll_for_event(connection_)})
            if (handle(*event)) return;
        if (!connected()) return;
        if (stopping_.load() && !handover_deadline_) {
            handover_deadline_ = Clock::now() + kHandoverTimeout;
            if (!start_handover()) return;
        }
        int timeout = -1;
        if (handover_deadline_) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*handover_deadline_ - Clock::now());
            if (left.count() <= 0) return;
            timeout = int(left.count());
        }
        pollfd watched[2] = {{socket, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        poll(watched, 2, timeout);
        uint64_t wakes = 0;
        if (read(wake_fd_, &wakes, sizeof wakes) < 0) {
        }
    }
}

bool Keeper::handle(const xcb_generic_event_t& event) {
    switch (event.response_type & 0x7f) {
        case XCB_SELECTION_REQUEST:
            answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
            return false;
        case XCB_SELECTION_CLEAR:
            if (!handover_deadline_) {
                update_owned();
            } else {
                // The manager took the clipboard over; nothing is held any more.
                std::lock_guard lock(mutex_);
                owned_ = false;
            }
            return false;
        case XCB_SELECTION_NOTIFY: {
            // The answer to the handover, whether or not a manager took the text. Any other is
            // someone else's mistake, and the keeper serves on.
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            return handover_deadline_ && notify.requestor == window_ && notify.selection == atoms_.manager;
        }
        default: return false;  // errors too: a requestor that went away meanwhile
    }
}

// A SelectionClear may be older than the keeper's latest hold: the server says who owns the
// clipboard now, unless a hold has said so since. Readers never wait for this round trip.
void Keeper::update_owned() {
    uint64_t holds = 0;
    {
        std::lock_guard lock(mutex_);
        holds = holds_;
    }
    auto reply =
        reply_to<xcb_get_selection_owner_reply_t>(xcb_get_selection_owner(connection_, atoms_.clipboard).sequence);
    std::lock_guard lock(mutex_);
    if (holds_ == holds) owned_ = reply && reply->owner == window_;
}

template <class Reply>
Owned<Reply> Keeper::reply_to(unsigned sequence) {
    const auto deadline = handover_deadline_.value_or(Clock::now() + kHandoverTimeout);
    const int socket = xcb_get_file_descriptor(connection_);
    xcb_flush(connection_);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Reads what has come, without blocking.
        if (xcb_poll_for_reply(connection_, sequence, &reply, &error)) {
            std::free(error);
            return Owned<Reply>(static_cast<Reply*>(reply));
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (!connected() || left.count() <= 0 || (stopping_.load() && !handover_deadline_)) {
            xcb_discard_reply(connection_, sequence);
            return nullptr;
        }
        pollfd watched[2] = {{socket, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        poll(watched, 2, int(left.count()));
        uint64_t wakes = 0;
        if (read(wake_fd_, &wakes, sizeof wakes) < 0) {
        }
    }
}

void Keeper::answer(const xcb_selection_request_event_t& request) {
    std::shared_ptr<const std::string> text;
    {
        std::lock_guard lock(mutex_);
        text = text_;
    }
    // Clients older than the conventions name no property: the target stands for it.
    const xcb_atom_t property = request.property ? request.property : request.target;
    bool given = false;
    if (text && request.selection == atoms_.clipboard) {
        given = request.target == atoms_.multiple ? request.property && convert_each(request.requestor, property, *text)
                                                  : convert(request.requestor, request.target, property, *text);
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = given ? property : XCB_NONE;
    xcb_send_event(connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(connection_);
}

bool Keeper::convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property, const std::string& text) {
    if (target == atoms_.targets) {
        const xcb_atom_t offered[] = {atoms_.targets, atoms_.multiple, atoms_.utf8, atoms_.utf8_plain};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                            uint32_t(std::size(offered)), offered);
        return true;
    }
    if ((target == atoms_.utf8 || target == atoms_.utf8_plain) && text.size() <= largest_text_) {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, target, 8, uint32_t(text.size()),
                            text.data());
        return true;
    }
    return false;
}

// MULTIPLE: the requestor's property lists pairs of a target and a property; each is converted,
// and a pair that could not be has its property replaced by None.
bool Keeper::convert_each(xcb_window_t requestor, xcb_atom_t property, const std::string& text) {
    auto reply = reply_to<xcb_get_property_reply_t>(
        xcb_get_property(connection_, 0, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16).sequence);
    if (!reply || reply->format != 32) return false;
    const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    std::vector<xcb_atom_t> pairs(listed, listed + (xcb_get_property_value_length(reply.get()) / 4) / 2 * 2);
    for (size_t i = 0; i < pairs.size(); i += 2)
        if (!convert(requestor, pairs[i], pairs[i + 1], text)) pairs[i + 1] = XCB_NONE;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_.atom_pair, 32,
                        uint32_t(pairs.size()), pairs.data());
    return true;
}

// Asks a clipboard manager to take the text over; false when there is nothing to hand over. No
// round trip: without a manager the server itself answers that the conversion failed.
bool Keeper::start_handover() {
    {
        std::lock_guard lock(mutex_);
        if (!owned_) return false;
    }
    // The targets to keep: the text's.
    const xcb_atom_t kept[] = {atoms_.utf8, atoms_.utf8_plain};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_.transfer, XCB_ATOM_ATOM, 32,
                        uint32_t(std::size(kept)), kept);
    xcb_convert_selection(connection_, window_, atoms_.manager, atoms_.save_targets, atoms_.transfer,
                          XCB_CURRENT_TIME);
    xcb_flush(connection_);
    return true;
}

// The process's keeper. Its destruction, when the library is unloaded or the process ends, hands
// the text over and stops the thread before the code goes.
struct Registry {
    std::mutex mutex;
    std::unique_ptr<Keeper> keeper;

    ~Registry() { forget_inherited(); }
    // A keeper inherited through fork is left alone: closing it would close the parent's connection.
    void forget_inherited() {
        if (keeper && !keeper->made_here()) (void)keeper.release();
    }
} registry;

}  // namespace

Result<Ok> hold(const std::string& display_name, std::string text) {
    std::lock_guard lock(registry.mutex);
    registry.forget_inherited();
    if (registry.keeper && (registry.keeper->display_name() != display_name || !registry.keeper->connected()))
        registry.keeper.reset();
    if (!registry.keeper) {
        std::string why;
        registry.keeper = Keeper::start(display_name, why);
        if (!registry.keeper) return Error{unknown_clipboard_error(why)};
    }
    return registry.keeper->hold(std::move(text));
}

std::optional<std::string> held_text(const std::string& display_name) {
    std::lock_guard lock(registry.mutex);
    registry.forget_inherited();
    if (!registry.keeper || registry.keeper->display_name() != display_name || !registry.keeper->connected())
        return std::nullopt;
    return registry.keeper->held_text();
}

}  // namespace ui::x11_clipboard_keeper

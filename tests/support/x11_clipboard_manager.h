#pragma once
// A clipboard manager as the X clipboard convention describes one: a program that owns the
// CLIPBOARD_MANAGER selection. When the clipboard's owner, about to go, converts that selection to
// SAVE_TARGETS, it reads the owner's text (as UTF8_STRING), holds the clipboard with it from then on
// (an `Owner` of x11_clipboard_owner.h) and answers the owner.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tests/support/x11_clipboard_owner.h"

namespace x11_clipboard_manager {

class Manager {
public:
    Manager() {
        if (!client_.display()) return;
        manager_ = client_.atom("CLIPBOARD_MANAGER");
        save_targets_ = client_.atom("SAVE_TARGETS");
        clipboard_ = client_.atom("CLIPBOARD");
        utf8_ = client_.atom("UTF8_STRING");
        saved_property_ = client_.atom("MANAGER_SAVED");
        XSetSelectionOwner(client_.display(), manager_, client_.window(), CurrentTime);
        client_.start([this](const XEvent& e) {
            if (e.type == SelectionRequest) on_request(e.xselectionrequest);
            if (e.type == SelectionNotify) on_text(e.xselection);
        });
    }

    bool running() const { return client_.display() != nullptr; }
    // The text saved from the clipboard's last owner, which the manager now holds.
    std::optional<std::string> saved() const {
        std::lock_guard lock(mutex_);
        return saved_;
    }

private:
    void on_request(const XSelectionRequestEvent& request) {
        if (request.selection != manager_ || request.target != save_targets_) {
            client_.reply(request, None);
            return;
        }
        pending_ = request;
        XConvertSelection(client_.display(), clipboard_, utf8_, saved_property_, client_.window(), CurrentTime);
        XFlush(client_.display());
    }
    void on_text(const XSelectionEvent& answer) {
        if (!pending_ || answer.selection != clipboard_) return;
        std::optional<std::string> text;
        if (answer.property != None) text = x11_clipboard_owner::take_text(client_.display(), client_.window(), saved_property_);
        if (text) {
            holder_ = std::make_unique<x11_clipboard_owner::Owner>(*text);
            std::lock_guard lock(mutex_);
            saved_ = text;
        }
        client_.reply(*pending_, text ? pending_->property : None);
        pending_.reset();
    }

    Atom manager_ = 0, save_targets_ = 0, clipboard_ = 0, utf8_ = 0, saved_property_ = 0;
    std::optional<XSelectionRequestEvent> pending_;
    std::unique_ptr<x11_clipboard_owner::Owner> holder_;  // holds the saved text on the clipboard
    mutable std::mutex mutex_;
    std::optional<std::string> saved_;
    x11_clipboard_owner::Client client_;  // last: its thread ends before the rest goes
};

}  // namespace x11_clipboard_manager

// The X11 clipboard of a process with several editors (each with a connection of its own), under
// Xvfb: what one writes, the others read at once; other programs get it in the text formats the
// conventions name, from the process's keeper, with nothing of the editors' served; a program that
// takes the clipboard over is read from then on. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/window/x11_clipboard.h"

// After the toolkit: X11 defines macros (None, Status) that clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tests/support/x11_clipboard_owner.h"
#include "tests/support/x11_display.h"

namespace {

// An editor's connection and window, as the window shell has them; never served here.
struct Editor {
    Display* display = nullptr;
    ::Window window = 0;

    Editor() {
        display = test_support::open_x_display();
        if (display) window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    }
    ~Editor() {
        if (display) XCloseDisplay(display);
    }
    ui::Result<std::string> read(std::chrono::milliseconds timeout = ui::kX11ClipboardTimeout) {
        return ui::read_x11_clipboard(display, window, timeout);
    }
    ui::Result<ui::Ok> write(const std::string& text) { return ui::write_x11_clipboard(display, text); }
};

// Another program asking for the clipboard in `target`: the property it got, or nothing when refused.
struct Answer {
    Atom type = 0;
    int format = 0;
    std::vector<unsigned char> bytes;
};
std::optional<Answer> convert(Display* display, ::Window window, Atom target, Atom property) {
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False), target, property, window, CurrentTime);
    XEvent e{};
    if (!test_support::wait_until([&] { return XCheckTypedWindowEvent(display, window, SelectionNotify, &e); },
                                  [&] { XSync(display, False); }))
        return std::nullopt;
    if (e.xselection.property == None) return std::nullopt;
    Answer answer;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &answer.type, &answer.format,
                       &count, &after, &data);
    if (data) answer.bytes.assign(data, data + count * (answer.format == 32 ? sizeof(long) : answer.format / 8));
    if (data) XFree(data);
    return answer;
}
std::string as_text(const Answer& a) { return {a.bytes.begin(), a.bytes.end()}; }
std::vector<Atom> as_atoms(const Answer& a) {
    const auto* atoms = reinterpret_cast<const long*>(a.bytes.data());
    return {atoms, atoms + a.bytes.size() / sizeof(long)};
}

class X11Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!first.display || !second.display || !program.display) GTEST_FAIL() << test_support::no_x_display_message();
    }
    Atom atom(const char* name) { return XInternAtom(program.display, name, False); }

    Editor first, second, program;
};

TEST_F(X11Clipboard, WhatOneEditorWritesTheOthersReadAtOnce) {
    for (const std::string text : {"vorlix-preset v1\ncycles = 3\n", "Grüße, € and 𝄞", ""}) {
        ASSERT_TRUE(first.write(text).ok());
        for (Editor* reader : {&second, &first}) {
            auto back = reader->read();
            ASSERT_TRUE(back.ok()) << back.error();
            EXPECT_EQ(*back, text);
        }
    }
}

TEST_F(X11Clipboard, OtherProgramsGetTheTextInTheTextFormats) {
    const std::string text = "vorlix-preset v1\nname = Grüße\n";
    ASSERT_TRUE(first.write(text).ok());
    XCloseDisplay(first.display);  // the editor is gone: the text is still given
    first.display = nullptr;
    const Atom utf8 = atom("UTF8_STRING"), plain = atom("text/plain;charset=utf-8"), targets = atom("TARGETS"),
               multiple = atom("MULTIPLE"), pair = atom("ATOM_PAIR"), got = atom("GOT");

    for (Atom target : {utf8, plain}) {
        const auto answer = convert(program.display, program.window, target, got);
        ASSERT_TRUE(answer) << XGetAtomName(program.display, target);
        EXPECT_EQ(answer->type, target);
        EXPECT_EQ(answer->format, 8);
        EXPECT_EQ(as_text(*answer), text);
    }
    // Formats that are not text are refused.
    EXPECT_FALSE(convert(program.display, program.window, atom("image/png"), got));

    const auto offered = convert(program.display, program.window, targets, got);
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->type, XA_ATOM);
    const std::vector<Atom> listed = as_atoms(*offered);
    EXPECT_EQ(std::set<Atom>(listed.begin(), listed.end()), (std::set<Atom>{targets, multiple, utf8, plain}));

    // Several at once: each pair converted, a refused one's property named None.
    const Atom a = atom("GOT_A"), b = atom("GOT_B");
    const long pairs[] = {long(utf8), long(a), long(atom("image/png")), long(b)};
    XChangeProperty(program.display, program.window, got, pair, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs), 4);
    const auto each = convert(program.display, program.window, multiple, got);
    ASSERT_TRUE(each);
    EXPECT_EQ(as_atoms(*each), (std::vector<Atom>{utf8, a, atom("image/png"), None}));
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Atom type = 0;
    int format = 0;
    XGetWindowProperty(program.display, program.window, a, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count), text);
    XFree(data);
}

TEST_F(X11Clipboard, AProgramThatTakesTheClipboardIsReadFromThen) {
    ASSERT_TRUE(first.write("ours").ok());
    x11_clipboard_owner::Owner other(std::string("theirs"));
    // The keeper hears of it from the server, on a thread of its own.
    ui::Result<std::string> back = std::string();
    EXPECT_TRUE(test_support::wait_until([&] {
        back = second.read();
        return back.ok() && *back == "theirs";
    })) << (back.ok() ? *back : back.error());
    ASSERT_TRUE(first.write("ours again").ok());
    back = second.read();
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, "ours again");
}

// Editors writing and reading on their threads while another program reads: every text read is
// one that was written, whole.
TEST_F(X11Clipboard, WritesAndReadsFromSeveralThreadsAreWhole) {
    std::set<std::string> written;
    for (int i = 0; i < 50; ++i) written.insert("text " + std::to_string(i) + std::string(size_t(i) * 100, 'x'));
    ASSERT_TRUE(first.write(*written.begin()).ok());
    std::atomic<bool> done{false};
    std::atomic<int> foreign{0};
    std::thread reader([&] {
        const Atom utf8 = XInternAtom(program.display, "UTF8_STRING", False), got = XInternAtom(program.display, "GOT", False);
        while (!done.load()) {
            const auto answer = convert(program.display, program.window, utf8, got);
            if (!answer || !written.count(as_text(*answer))) ++foreign;
        }
    });
    std::thread second_writer([&] {
        for (const std::string& text : written) {
            EXPECT_TRUE(second.write(text).ok());
            const auto back = second.read();
            EXPECT_TRUE(back.ok() && written.count(*back)) << (back.ok() ? *back : back.error());
        }
    });
    for (const std::string& text : written) {
        EXPECT_TRUE(first.write(text).ok());
        const auto back = first.read();
        EXPECT_TRUE(back.ok() && written.count(*back)) << (back.ok() ? *back : back.error());
    }
    second_writer.join();
    done.store(true);
    reader.join();
    EXPECT_EQ(foreign.load(), 0);
}

// A text another program sends in parts (INCR) is read whole up to the largest text, within the
// read's deadline; otherwise the read says why it gave up. Either way the announcement is
// deleted, so the sender's transfer is not left waiting to start, and a transfer read whole ends.
TEST_F(X11Clipboard, ATextSentInPartsIsReadUpToTheLargestText) {
    constexpr size_t kLargest = ui::kX11ClipboardLargestText;
    // Each part of it unlike the others, so a part lost, repeated or out of order shows.
    const auto text_of = [](size_t size) {
        std::string text(size, ' ');
        for (size_t i = 0; i < size; ++i) text[i] = char('a' + (i + i / 499) % 26);
        return text;
    };
    const std::string too_large = ui::unknown_clipboard_error("the clipboard text is too large to be read (over 1 MB)");
    const std::string stalled =
        ui::unknown_clipboard_error("the program holding the clipboard stopped sending its text before the end");
    const struct {
        const char* name;
        size_t size;
        x11_clipboard_owner::InParts parts;
        std::optional<std::string> error;  // none: read whole
    } cases[] = {
        {"2.4 KB in parts of 500 bytes", 2400, {500}, std::nullopt},
        {"114 KB in parts of 500 bytes", 114'000, {500}, std::nullopt},
        {"1 MB in parts of 64 KB", kLargest, {64 << 10}, std::nullopt},
        {"announced over 1 MB", 2400, {500, kLargest + 1}, too_large},
        {"over 1 MB, announced as less", kLargest + 1, {64 << 10, 1000}, too_large},
        {"stopping after two parts", 2400, {500, std::nullopt, 2}, stalled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(first.write("ours").ok());
        const std::string text = text_of(c.size);
        x11_clipboard_owner::Owner owner(text, c.parts);
        // Hundreds of parts take more than the editor's deadline on a loaded machine; the one that
        // stalls has that deadline.
        const auto timeout = c.error == stalled ? ui::kX11ClipboardTimeout : std::chrono::milliseconds(5000);
        // The keeper hears of the new owner on a thread of its own.
        ui::Result<std::string> back = std::string();
        ASSERT_TRUE(test_support::wait_until([&] {
            back = second.read(timeout);
            return !back.ok() || *back != "ours";
        }));
        if (c.error) {
            ASSERT_FALSE(back.ok()) << back->size() << " bytes read";
            EXPECT_EQ(back.error(), *c.error);
        } else {
            ASSERT_TRUE(back.ok()) << back.error();
            EXPECT_TRUE(*back == text) << back->size() << " bytes read of " << text.size();
            EXPECT_TRUE(test_support::wait_until([&] { return owner.finished(); })) << "the transfer did not end";
        }
        EXPECT_TRUE(test_support::wait_until([&] { return owner.announcement_deleted(); }))
            << "the announcement was left behind";
    }
}

}  // namespace

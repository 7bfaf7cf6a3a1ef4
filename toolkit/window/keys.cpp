/*
 * Translates platform key codes to physical keys through one shared table. The Linux function is
 * that table; the Windows one first settles the keys whose code is ambiguous or numbered
 * differently, then uses the table for the main block only. A change to an entry up to 57
 * therefore affects both platforms.
 */
#include "toolkit/window/keys.h"

namespace ui {

// Codes without a case, such as 55 or 58 to 96, give Unknown. In `P::P` the first P is the alias
// and the second the key.
PhysicalKey physical_key_from_scancode(uint32_t code) {
    using P = PhysicalKey;
    switch (code) {
        case 1: return P::Escape;
        case 2: return P::Digit1; case 3: return P::Digit2; case 4: return P::Digit3; case 5: return P::Digit4;
        case 6: return P::Digit5; case 7: return P::Digit6; case 8: return P::Digit7; case 9: return P::Digit8;
        case 10: return P::Digit9; case 11: return P::Digit0;
        case 12: return P::Minus; case 13: return P::Equal; case 14: return P::Backspace; case 15: return P::Tab;
        case 16: return P::Q; case 17: return P::W; case 18: return P::E; case 19: return P::R; case 20: return P::T;
        case 21: return P::Y; case 22: return P::U; case 23: return P::I; case 24: return P::O; case 25: return P::P;
        case 26: return P::BracketLeft; case 27: return P::BracketRight; case 28: return P::Enter;
        case 29: return P::ControlLeft;
        case 30: return P::A; case 31: return P::S; case 32: return P::D; case 33: return P::F; case 34: return P::G;
        case 35: return P::H; case 36: return P::J; case 37: return P::K; case 38: return P::L;
        case 39: return P::Semicolon; case 40: return P::Quote; case 41: return P::Backquote;
        case 42: return P::ShiftLeft; case 43: return P::Backslash;
        case 44: return P::Z; case 45: return P::X; case 46: return P::C; case 47: return P::V; case 48: return P::B;
        case 49: return P::N; case 50: return P::M; case 51: return P::Comma; case 52: return P::Period;
        case 53: return P::Slash; case 54: return P::ShiftRight; case 56: return P::AltLeft; case 57: return P::Space;
        case 97: return P::ControlRight; case 100: return P::AltRight;
        case 102: return P::Home; case 103: return P::ArrowUp; case 104: return P::PageUp; case 105: return P::ArrowLeft;
        case 106: return P::ArrowRight; case 107: return P::End; case 108: return P::ArrowDown; case 109: return P::PageDown;
        case 111: return P::Delete; case 125: return P::SuperLeft; case 126: return P::SuperRight;
        default: return P::Unknown;
    }
}

// The order matters: meaning first, then the code. Code 75 with `named` ArrowLeft returns
// ArrowLeft, while 75 with a meaning not listed goes on to the second switch and ends as Unknown.
PhysicalKey physical_key_from_windows_scancode(uint32_t code, NamedKey named, bool right_hand) {
    using P = PhysicalKey;
    switch (named) {
        case NamedKey::ArrowLeft: return P::ArrowLeft;
        case NamedKey::ArrowRight: return P::ArrowRight;
        case NamedKey::ArrowUp: return P::ArrowUp;
        case NamedKey::ArrowDown: return P::ArrowDown;
        case NamedKey::Home: return P::Home;
        case NamedKey::End: return P::End;
        case NamedKey::PageUp: return P::PageUp;
        case NamedKey::PageDown: return P::PageDown;
        case NamedKey::Delete: return P::Delete;
        default: break;
    }
    switch (code) {
        // The table alone would give the left key for 29 and 56, whichever side was pressed.
        case 29: return right_hand ? P::ControlRight : P::ControlLeft;
        case 56: return right_hand ? P::AltRight : P::AltLeft;
        // The table holds the Super keys as 125 and 126, so 91 and 92 need their own cases here.
        case 91: return P::SuperLeft;
        case 92: return P::SuperRight;
        // Past the main block the codes are the keypad's and function keys'.
        default: return code <= 57 ? physical_key_from_scancode(code) : P::Unknown;
    }
}

}  // namespace ui

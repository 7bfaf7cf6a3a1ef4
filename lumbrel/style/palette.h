#pragma once
// The editor's one dark theme: every colour a view names comes from here.
#include "toolkit/ui/color.h"

namespace lumbrel::palette {

inline constexpr ui::Color accent = ui::rgb(255, 138, 61);
inline constexpr ui::Color text = ui::rgb(233, 235, 238);
inline constexpr ui::Color secondary_text = ui::rgb(154, 160, 168);
inline constexpr ui::Color caption_text = ui::rgb(126, 132, 140);  // also placeholders
inline constexpr ui::Color dim_label = ui::rgb(90, 96, 104);
inline constexpr ui::Color inactive_marker = ui::rgb(58, 63, 70);  // switched-off formant, unselected dot
inline constexpr ui::Color raised_surface = ui::rgb(38, 42, 48);   // light end of raised gradients
inline constexpr ui::Color card_top = ui::rgb(27, 30, 34);         // dark end of raised gradients
inline constexpr ui::Color panel_hovered = ui::rgb(28, 31, 35);    // also tooltip background
inline constexpr ui::Color panel = ui::rgb(21, 23, 26);            // also card bottom
inline constexpr ui::Color card_header = ui::rgb(17, 19, 22);
inline constexpr ui::Color tab_strip_base = ui::rgb(14, 15, 17);
inline constexpr ui::Color inset_base = ui::rgb(10, 11, 13);
inline constexpr ui::Color root_background = ui::rgb(8, 9, 10);
inline constexpr ui::Color inset_border = ui::rgb(5, 5, 6);
inline constexpr ui::Color pick_list_border = ui::rgb(10, 11, 12);  // also the card header rule
inline constexpr ui::Color divider = ui::rgb(36, 40, 45);           // rules, button borders

// Each channel mixed towards white (lighten) or black (darken) by `t`, alpha kept.
constexpr ui::Color lighten(ui::Color c, float t) {
    return {c.r + (1.0f - c.r) * t, c.g + (1.0f - c.g) * t, c.b + (1.0f - c.b) * t, c.a};
}
constexpr ui::Color darken(ui::Color c, float t) {
    return {c.r * (1.0f - t), c.g * (1.0f - t), c.b * (1.0f - t), c.a};
}

}  // namespace lumbrel::palette

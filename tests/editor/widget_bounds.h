#pragma once
// Where the editor puts a named widget, from a headless build of it: tests that click a real
// window find their targets here instead of adding up the layout by hand.
#include <functional>
#include <memory>
#include <string_view>

#include <gtest/gtest.h>

#include "src/editor/editor_app.h"
#include "tests/editor/fake_context.h"
#include "toolkit/ui/testing/harness.h"

namespace vorlix::testing {

// The bounds of the widget named `id` in a window of `window` logical pixels showing `page`;
// `prepare` sets up the rest of the editor's state first.
inline ui::Rect widget_bounds(std::string_view id, EditorPage page = kMainPage,
                              const std::function<void(VorlixGui&)>& prepare = {}, ui::Size window = {1120, 800}) {
    auto data = make_init_data();
    RecordingContext context;
    auto program = std::make_unique<VorlixEditor>(init_editor_state(data, context));
    program->state().page = page;
    if (prepare) prepare(program->state());
    ui::testing::Harness<EditorMessage> h(std::move(program), window);
    const auto b = h.bounds(ui::WidgetId(id));
    EXPECT_TRUE(b) << "no widget named " << id;
    return b.value_or(ui::Rect{});
}

}  // namespace vorlix::testing

#pragma once
// The views the snapshot tool can render. A view registers itself from a `views_*.cpp` file of
// this folder (every such file is built in), so adding a view touches no shared file:
//   static const snapshot::Registration knobs{"knobs", "the knob in its states",
//       [](plug::EditorContext& context, ui::Size size) { return snapshot::run<Knobs>(size, context); }};
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/editor/editor.h"
#include "toolkit/ui/runtime.h"

namespace snapshot {

using MakeView = std::function<std::unique_ptr<ui::Driver>(plug::EditorContext&, ui::Size)>;

struct View {
    std::string name;
    std::string description;
    MakeView make;
};

// Sorted by name.
const std::vector<View>& views();

struct Registration {
    Registration(std::string name, std::string description, MakeView make);
};

template <class M>
M message_of(const ui::Program<M>*);

// Runs the program P, made from `args`, in a window of `size`.
template <class P, class... A>
std::unique_ptr<ui::Driver> run(ui::Size size, A&&... args) {
    using M = decltype(message_of(static_cast<P*>(nullptr)));
    return std::make_unique<ui::UserInterface<M>>(std::make_unique<P>(std::forward<A>(args)...), size);
}

}  // namespace snapshot

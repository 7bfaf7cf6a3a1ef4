#pragma once
// The states and messages of the modulation and effects pages, held by the editor state.
// Stand-ins until the pages' own land.
#include <optional>
#include <string>

namespace vorlix {

struct ModUiState {
    std::optional<std::string> notice_text;
    double notice_until = 0.0;  // ms on the editor's clock
    bool notice_warning = false;
};
struct ModMessage {};
struct FxPageState {};
struct FxPageMessage {};

}  // namespace vorlix

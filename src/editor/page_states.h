#pragma once
// The states and messages of the modulation and effects pages, held by the editor state.
#include "lumbrel/fx_rack/fx_page_state.h"
#include "lumbrel/modulation/interaction.h"

namespace vorlix {

using lumbrel::FxPageAction;
using lumbrel::FxPageMessage;
using lumbrel::FxPageState;
using lumbrel::ModAction;
using lumbrel::ModMessage;
using lumbrel::ModUiState;

}  // namespace vorlix

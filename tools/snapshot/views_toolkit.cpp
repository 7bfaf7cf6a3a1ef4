// The toolkit's own views: its widget gallery and the instrument's placeholder editor.
#include "tools/snapshot/gallery.h"
#include "tools/snapshot/placeholder_editor.h"
#include "tools/snapshot/registry.h"

namespace {

const snapshot::Registration gallery{"gallery", "the toolkit's built-in widgets", [](plug::EditorContext&, ui::Size size) {
                                         return snapshot::run<snapshot::Gallery>(size);
                                     }};

// At namespace scope because PlaceholderEditor keeps a reference to its parameter, which must
// outlive the driver that run returns. The default of 0 lies 24/30 = 0.8 of the way along the
// linear range from -24 to 6.
plug::FloatParam gain{"Gain", 0.0f, plug::FloatRange::linear(-24.0f, 6.0f)};
const snapshot::Registration placeholder{"placeholder", "the placeholder editor", [](plug::EditorContext& context, ui::Size size) {
                                             return snapshot::run<vorlix::PlaceholderEditor>(size, context, gain);
                                         }};

}  // namespace

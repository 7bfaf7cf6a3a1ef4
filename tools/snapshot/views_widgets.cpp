// The widget kit: the instrument's gallery editor on a fresh parameter set.
#include "tools/snapshot/instrument_gallery.h"
#include "tools/snapshot/registry.h"

namespace {

const snapshot::Registration kit{"widget-kit", "the widget kit's gallery on the instrument's parameters",
                                 [](plug::EditorContext& context, ui::Size size) {
                                     // Filled by hand, with no plug-in object created. Building it
                                     // inside the lambda gives each call its own parameters and
                                     // note input, and the move then hands them on to the editor's
                                     // constructor.
                                     vorlix::EditorInitData data;
                                     data.params = vorlix::params::new_instrument_params();
                                     data.link.note_input = vorlix::create_note_input();
                                     return snapshot::run<vorlix::GalleryEditor>(size, context, std::move(data));
                                 }};

}  // namespace

/*
 * Forwards the three FUnknown calls made on a Face to the object behind it, so an object's
 * interfaces share one lookup and one count.
 */
#include "framework/vst3/com.h"

namespace plug::vst3 {

v3_result V3_API face_query(void* self, const v3_tuid iid, void** out) {
    if (!out) return kInvalidArgument;
    *out = nullptr;
    if (!iid) return kInvalidArgument;
    return static_cast<Face*>(self)->object->query(iid, out);
}

uint32_t V3_API face_ref(void* self) { return static_cast<Face*>(self)->object->add_ref(); }

uint32_t V3_API face_unref(void* self) { return static_cast<Face*>(self)->object->release(); }

}  // namespace plug::vst3

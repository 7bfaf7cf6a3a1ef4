#pragma once
// The COM-style object model that VST3 hosts call through: reference counting, interface lookup
// and calls on interfaces that the host hands in. Any thread, as each interface allows.
#include <atomic>
#include <cstdint>

// The ABI declarations are C; they sit at the edge of the adapter and nowhere else.
#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"
#include "travesty/host.h"
#include "travesty/message.h"
#include "travesty/unit.h"
#include "travesty/view.h"

namespace plug::vst3 {

inline constexpr v3_result kOk = v3_result(V3_OK);
inline constexpr v3_result kTrue = v3_result(V3_TRUE);
inline constexpr v3_result kFalse = v3_result(V3_FALSE);
inline constexpr v3_result kNoInterface = v3_result(V3_NO_INTERFACE);
inline constexpr v3_result kInvalidArgument = v3_result(V3_INVALID_ARG);
inline constexpr v3_result kNotImplemented = v3_result(V3_NOT_IMPLEMENTED);
inline constexpr v3_result kInternalError = v3_result(V3_INTERNAL_ERR);
inline constexpr v3_result kOutOfMemory = v3_result(V3_NOMEM);

inline bool same_iid(const v3_tuid a, const v3_tuid b) { return v3_tuid_match(a, b); }

class ComObject;

// What a host holds when it holds one of our interfaces: the interface's function table first
// (the host calls through it), then the object that counts the references and the part of the
// object that does the work.
struct Face {
    const void* vtable;
    ComObject* object;
    void* impl;
};

// One reference count for every interface of an object; the last release deletes it.
class ComObject {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    uint32_t add_ref() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t release() {
        const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }
    // Hands out the interface `iid` with one more reference, or kNoInterface and null.
    virtual v3_result query(const v3_tuid iid, void** out) = 0;

protected:
    // Returns `face` with one more reference.
    v3_result hand_out(Face& face, void** out) {
        add_ref();
        *out = &face;
        return kOk;
    }

private:
    std::atomic<uint32_t> refs_{1};
};

template <class T>
T& impl_of(void* self) {
    return *static_cast<T*>(static_cast<Face*>(self)->impl);
}

// FUnknown's three functions, shared by every table.
v3_result V3_API face_query(void* self, const v3_tuid iid, void** out);
uint32_t V3_API face_ref(void* self);
uint32_t V3_API face_unref(void* self);

template <class Table>
void fill_unknown(Table& table) {
    v3_funknown& unknown = table;
    unknown.query_interface = face_query;
    unknown.ref = face_ref;
    unknown.unref = face_unref;
}

// A counted reference to an interface that the host gave us.
template <class I>
class HostRef {
public:
    HostRef() = default;
    explicit HostRef(I** ptr) : ptr_(ptr) {
        if (ptr_) v3_cpp_obj_ref(ptr_);
    }
    HostRef(const HostRef&) = delete;
    HostRef& operator=(const HostRef&) = delete;
    ~HostRef() { reset(); }

    void reset(I** ptr = nullptr) {
        if (ptr) v3_cpp_obj_ref(ptr);
        if (ptr_) v3_cpp_obj_unref(ptr_);
        ptr_ = ptr;
    }
    // Takes over a reference that a query already counted.
    void adopt(I** ptr) {
        reset();
        ptr_ = ptr;
    }
    I** get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    // The interface's own functions, past FUnknown's.
    I* operator->() const { return v3_cpp_obj(ptr_); }

private:
    I** ptr_ = nullptr;
};

// Asks a host object for another of its interfaces; null when it has none.
template <class I>
I** query_host(v3_funknown** object, const v3_tuid iid) {
    if (!object) return nullptr;
    void* out = nullptr;
    if ((*object)->query_interface(object, iid, &out) != kOk) return nullptr;
    return static_cast<I**>(out);
}

}  // namespace plug::vst3

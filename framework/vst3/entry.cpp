// The module's VST3 entry points and its class factory (IPluginFactory, 2 and 3).
#include <cstring>
#include <mutex>
#include <string>

#include "framework/vst3/com.h"
#include "framework/vst3/component.h"
#include "framework/vst3/text.h"

namespace plug::vst3 {
namespace {

// The cardinality both classes report, which tells the host it may create as many objects of each
// as it likes.
constexpr int32_t kManyInstances = 0x7FFFFFFF;
// Bit 4, value 16: tells the host that the strings of these classes are Unicode.
constexpr int32_t kFactoryUnicode = 1 << 4;
constexpr const char* kComponentCategory = "Audio Module Class";
constexpr const char* kControllerCategory = "Component Controller Class";
constexpr const char* kSdkVersion = "VST 3.6.14";

// The numbers a host passes as class index. kClassCount is both the answer of num_classes and the
// upper bound in the index checks, so it must stay last. A further class also needs a branch in
// class_text and in create_instance.
enum ClassIndex : int32_t { kComponentClass = 0, kControllerClass = 1, kClassCount = 2 };

// What differs between the two classes; the rest of a class info is the same for both. The
// category points at a constant, while the subcategories are joined anew for each call and so
// owned here.
struct ClassText {
    std::array<uint8_t, 16> id;
    const char* category;
    std::string subcategories;
};

// Callers check the index first: whatever is not kComponentClass is described as the controller.
ClassText class_text(int32_t index) {
    const PluginInfo& info = plugin_descriptor().info;
    if (index == kComponentClass) {
        std::string joined;
        // The separator goes in only once something stands before it: "Fx" and "Delay" become
        // "Fx|Delay", and an empty list gives an empty string.
        for (const std::string& sub : info.vst3_subcategories) joined += (joined.empty() ? "" : "|") + sub;
        return {component_class_id(), kComponentCategory, joined};
    }
    return {controller_class_id(), kControllerCategory, ""};
}

// Counted like other COM objects. The info and creation calls are static because they work from
// the plug-in descriptor alone; only the host context belongs to the object.
class Factory final : public ComObject {
public:
    v3_result query(const v3_tuid iid, void** out) override {
        // One face serves all four ids, because its table carries the entries of versions 1, 2 and
        // 3 together.
        if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_plugin_factory_iid) ||
            same_iid(iid, v3_plugin_factory_2_iid) || same_iid(iid, v3_plugin_factory_3_iid)) {
            return hand_out(face_, out);
        }
        return kNoInterface;
    }

private:
    ~Factory() override;

    static v3_result factory_info(v3_factory_info* info) {
        if (!info) return kInvalidArgument;
        const PluginInfo& plugin = plugin_descriptor().info;
        *info = v3_factory_info{};
        copy_utf8(info->vendor, sizeof info->vendor, plugin.vendor);
        copy_utf8(info->url, sizeof info->url, plugin.url);
        copy_utf8(info->email, sizeof info->email, plugin.email);
        info->flags = kFactoryUnicode;
        return kOk;
    }

    static v3_result class_info(int32_t index, v3_class_info* info) {
        // The check has to come before class_text, which would take an index such as 2 or -1 for
        // the controller.
        if (!info || index < 0 || index >= kClassCount) return kInvalidArgument;
        const ClassText text = class_text(index);
        *info = v3_class_info{};
        // The same 16 bytes that create_instance compares with, so a host can hand back the id it
        // read here.
        std::memcpy(info->class_id, text.id.data(), 16);
        info->cardinality = kManyInstances;
        copy_utf8(info->category, sizeof info->category, text.category);
        copy_utf8(info->name, sizeof info->name, plugin_descriptor().info.name);
        return kOk;
    }

    static v3_result class_info_2(int32_t index, v3_class_info_2* info) {
        if (!info || index < 0 || index >= kClassCount) return kInvalidArgument;
        const PluginInfo& plugin = plugin_descriptor().info;
        const ClassText text = class_text(index);
        *info = v3_class_info_2{};
        std::memcpy(info->class_id, text.id.data(), 16);
        info->cardinality = kManyInstances;
        copy_utf8(info->category, sizeof info->category, text.category);
        copy_utf8(info->name, sizeof info->name, plugin.name);
        copy_utf8(info->sub_categories, sizeof info->sub_categories, text.subcategories);
        copy_utf8(info->vendor, sizeof info->vendor, plugin.vendor);
        copy_utf8(info->version, sizeof info->version, plugin.version);
        copy_utf8(info->sdk_version, sizeof info->sdk_version, kSdkVersion);
        return kOk;
    }

    static v3_result class_info_utf16(int32_t index, v3_class_info_3* info) {
        // Same order as the two calls above: arguments are checked first, and the host's struct is
        // untouched when they are refused.
        if (!info || index < 0 || index >= kClassCount) return kInvalidArgument;
        const PluginInfo& plugin = plugin_descriptor().info;
        const ClassText text = class_text(index);
        *info = v3_class_info_3{};
        std::memcpy(info->class_id, text.id.data(), 16);
        info->cardinality = kManyInstances;
        copy_utf8(info->category, sizeof info->category, text.category);
        // The size counts 16-bit units, not bytes: 63 units of text and the terminator. sizeof
        // would give 128 here and let a long name run past the field.
        copy_utf16(info->name, 64, plugin.name);
        copy_utf8(info->sub_categories, sizeof info->sub_categories, text.subcategories);
        copy_utf16(info->vendor, 64, plugin.vendor);
        copy_utf16(info->version, 64, plugin.version);
        copy_utf16(info->sdk_version, 64, kSdkVersion);
        return kOk;
    }

    // Creates a component or a controller and returns the interface asked for. The out pointer is
    // cleared before the ids are looked at, so a refused call leaves null there and not an old
    // value.
    static v3_result create_instance(const v3_tuid class_id, const v3_tuid iid, void** out) {
        if (!out) return kInvalidArgument;
        *out = nullptr;
        if (!class_id || !iid) return kInvalidArgument;
        ComObject* object = nullptr;
        if (std::memcmp(class_id, component_class_id().data(), 16) == 0) {
            object = ComponentObject::create();
        } else if (std::memcmp(class_id, controller_class_id().data(), 16) == 0) {
            object = ControllerObject::create();
        } else {
            return kNoInterface;
        }
        // A known class whose object could not be made gives kFalse, which sets it apart from the
        // kNoInterface of an unknown class id.
        if (!object) return kFalse;
        const v3_result result = object->query(iid, out);
        // Gives up the count from creation. After a successful query the host's own count keeps
        // the object alive; after a refused one this was the last count and the object goes away.
        object->release();
        return result;
    }

    v3_result set_host_context(v3_funknown** context) {
        host_context_.reset(context);
        return kOk;
    }

    // Built once, on the first call, and shared from then on; initialising a function's static is
    // thread-safe in C++. The lambdas capture nothing, so they convert to the plain function
    // pointers the table needs.
    static const v3_plugin_factory_cpp* vtable() {
        static const v3_plugin_factory_cpp table = [] {
            v3_plugin_factory_cpp t{};
            fill_unknown(t);
            t.v1.get_factory_info = [](void*, v3_factory_info* info) { return factory_info(info); };
            t.v1.num_classes = [](void*) -> int32_t { return kClassCount; };
            t.v1.get_class_info = [](void*, int32_t index, v3_class_info* info) { return class_info(index, info); };
            t.v1.create_instance = [](void*, const v3_tuid class_id, const v3_tuid iid, void** out) {
                return create_instance(class_id, iid, out);
            };
            t.v2.get_class_info_2 = [](void*, int32_t index, v3_class_info_2* info) {
                return class_info_2(index, info);
            };
            t.v3.get_class_info_utf16 = [](void*, int32_t index, v3_class_info_3* info) {
                return class_info_utf16(index, info);
            };
            // Unlike the other factory entries filled in here, this one needs its object, so it
            // goes from the host's pointer back to the Factory.
            t.v3.set_host_context = [](void* self, v3_funknown** context) {
                return impl_of<Factory>(self).set_host_context(context);
            };
            return t;
        }();
        return &table;
    }

    // What the host's interface pointer points at: the function table, with the way back to this
    // object beside it.
    Face face_{vtable(), this, this};
    HostRef<v3_funknown> host_context_;
};

// The one factory of the module, alive while a host holds it.
std::mutex factory_mutex;
// Guarded by factory_mutex and holding no count of its own, so it does not keep the factory alive;
// the destructor clears it.
Factory* factory = nullptr;

Factory::~Factory() {
    std::lock_guard lock(factory_mutex);
    if (factory == this) factory = nullptr;
}

// Returns the living factory with one more count, or makes a new one when there is none. A host
// that lets go of the factory and asks again therefore gets a fresh object, without the earlier
// host context.
void* get_factory() {
    std::lock_guard lock(factory_mutex);
    void* out = nullptr;
    if (factory) {
        factory->query(v3_plugin_factory_iid, &out);
        return out;
    }
    try {
        factory = new Factory();
    } catch (...) {
        // The exception must not pass through the C entry point into the host, so a failed
        // creation becomes a null factory.
        return nullptr;
    }
    // The count the factory starts with is the caller's.
    factory->query(v3_plugin_factory_iid, &out);
    // Takes the count from 2 to 1. It must not be the last one, because the destructor locks
    // factory_mutex, which is still held here.
    factory->release();
    return out;
}

}  // namespace
}  // namespace plug::vst3

#ifdef _WIN32
// C linkage keeps the name unmangled, since the host looks these functions up by name.
#define PLUG_VST3_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps the symbol exported even when the rest of the module is built with
// hidden visibility.
#define PLUG_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The pointer returned already carries a count, which the host has to release.
PLUG_VST3_EXPORT void* V3_API GetPluginFactory() { return plug::vst3::get_factory(); }

// Nothing to set up or tear down per module load; hosts still call these.
PLUG_VST3_EXPORT bool InitDll() { return true; }
PLUG_VST3_EXPORT bool ExitDll() { return true; }
#ifndef _WIN32
// The pair a Linux host calls around its use of the module, passing the library handle on entry;
// the handle is not needed here.
PLUG_VST3_EXPORT bool ModuleEntry(void*) { return true; }
PLUG_VST3_EXPORT bool ModuleExit() { return true; }
#endif

// The instrument's answer to the framework: who it is and how to make one.
#include "framework/plugin.h"
#include "src/engine/instrument_plugin.h"

namespace plug {

const PluginDescriptor& plugin_descriptor() {
    static const PluginDescriptor descriptor{vorlix::vorlix_info(), [] {
        return std::unique_ptr<Plugin>(vorlix::create_plugin());
    }};
    return descriptor;
}

}  // namespace plug

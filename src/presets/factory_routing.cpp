/*
 * Fills the free modulation slots of a stored sound with default velocity, mod wheel and
 * aftertouch routings. A source that the sound already routes gets no default at all. The order of
 * the put calls is the priority when slots run short.
 */
#include "src/presets/factory_routing.h"

namespace vorlix::presets {
namespace {

using korvane::params::ModDest;
using korvane::params::ModRoute;
using korvane::params::ModSource;

constexpr ModRoute route(float amount, ModDest destination, ModSource source) {
    return {amount, uint8_t(destination), uint8_t(source)};
}

// A source parked in a slot without a destination does not count as routed.
bool is_routed(const ModRoutes& routes, ModSource source) {
    for (const ModRoute& r : routes) {
        if (r.src == uint8_t(source) && r.dst != uint8_t(ModDest::None)) return true;
    }
    return false;
}

// With no free slot the routing is dropped and the routes stay as they were.
void put(ModRoutes& routes, ModRoute routing) {
    for (ModRoute& r : routes) {
        if (r.dst == uint8_t(ModDest::None)) {
            r = routing;
            return;
        }
    }
}

}  // namespace

ModRoutes add_default_expression_routings(const ModRoutes& stored, params::MaskMode mask_mode) {
    // The tests run before any put, because the first velocity routing would otherwise make
    // velocity look routed and block the second one.
    const bool velocity_routed = is_routed(stored, ModSource::Velocity);
    const bool wheel_routed = is_routed(stored, ModSource::ModWheel);
    const bool aftertouch_routed = is_routed(stored, ModSource::Aftertouch);

    ModRoutes routes = stored;
    if (!velocity_routed) put(routes, route(0.2f, ModDest::FilterCutoff, ModSource::Velocity));
    if (!wheel_routed) put(routes, route(0.4f, ModDest::Formants, ModSource::ModWheel));
    if (!aftertouch_routed) {
        put(routes, mask_mode == params::MaskMode::Random ? route(0.3f, ModDest::MaskProb, ModSource::Aftertouch)
                                                          : route(0.15f, ModDest::Cycles, ModSource::Aftertouch));
    }
    // Placed last, so it is the first to be lost: a sound with four occupied slots out of eight
    // gets all four defaults, one with five loses this one.
    if (!velocity_routed) put(routes, route(0.15f, ModDest::Formants, ModSource::Velocity));
    return routes;
}

ModRoutes stored_init_routes() {
    // The unused slots name a source but have destination None, so is_routed ignores them and put
    // may overwrite them.
    return {route(1.0f, ModDest::Amp, ModSource::Env1),      route(0.0f, ModDest::None, ModSource::Lfo1),
            route(0.0f, ModDest::None, ModSource::Velocity), route(0.0f, ModDest::None, ModSource::ModWheel),
            route(0.0f, ModDest::None, ModSource::Env2),     route(0.0f, ModDest::None, ModSource::Lfo1),
            route(0.0f, ModDest::None, ModSource::Lfo2),     route(0.0f, ModDest::None, ModSource::Velocity)};
}

ModRoutes init_sound_routes() { return add_default_expression_routings(stored_init_routes(), params::MaskMode::Burst); }

}  // namespace vorlix::presets

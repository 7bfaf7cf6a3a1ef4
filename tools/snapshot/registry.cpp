/*
 * Keeps one process-wide list of views, sorted by name as each Registration inserts its own.
 */
#include "tools/snapshot/registry.h"

#include <algorithm>

namespace snapshot {
namespace {
// Function-local, so the vector is constructed on first use, whichever file's static registration
// runs first.
std::vector<View>& table() {
    static std::vector<View> views;
    return views;
}
}  // namespace

const std::vector<View>& views() { return table(); }

Registration::Registration(std::string name, std::string description, MakeView make) {
    auto& t = table();
    View v{std::move(name), std::move(description), std::move(make)};
    t.insert(std::upper_bound(t.begin(), t.end(), v, [](const View& a, const View& b) { return a.name < b.name; }), std::move(v));
}

}  // namespace snapshot

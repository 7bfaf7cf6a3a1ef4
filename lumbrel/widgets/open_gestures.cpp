/*
 * Counts the open gestures per parameter and keeps, per thread, one list of Ends owed by discarded
 * widget states. A discarded state appends to that list, and an editor's OpenGestures later takes
 * out the entries whose parameter it has open itself.
 */
#include "lumbrel/widgets/open_gestures.h"

#include <algorithm>

namespace lumbrel {
namespace {

// GUI thread only: states are discarded on the thread that runs their editor.
std::vector<ParamRef>& abandoned() {
    thread_local std::vector<ParamRef> list;
    return list;
}

}  // namespace

void abandon_gesture(ParamRef target) {
    if (target.param) abandoned().push_back(target);
}

std::vector<ParamRef> abandoned_gestures() { return abandoned(); }
void clear_abandoned_gestures() { abandoned().clear(); }

bool OpenGestures::is_open(ParamRef target) const {
    return std::any_of(open_.begin(), open_.end(), [&](const auto& e) { return e.first == target.param && e.second > 0; });
}

int& OpenGestures::count(ParamRef target) {
    for (auto& e : open_)
        if (e.first == target.param) return e.second;
    return open_.emplace_back(target.param, 0).second;
}

bool OpenGestures::close(ParamRef target) {
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        if (it->first != target.param) continue;
        // Begun twice, a parameter needs two Ends: 2 to 1 keeps the entry, 1 to 0 removes it. The
        // loop must stop here, because erase invalidates the iterator.
        if (--it->second == 0) open_.erase(it);
        return true;
    }
    return false;
}

std::vector<ParamRef> OpenGestures::take_abandoned() {
    std::vector<ParamRef> mine;
    auto& list = abandoned();
    if (list.empty()) return mine;
    std::erase_if(list, [&](ParamRef r) {
        if (!is_open(r)) return false;
        mine.push_back(r);
        return true;
    });
    return mine;
}

}  // namespace lumbrel

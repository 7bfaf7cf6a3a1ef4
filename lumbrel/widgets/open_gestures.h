#pragma once
// Keeps the host's gestures balanced whatever happens to the widgets: the editor passes every
// gesture through `forward`, which remembers the open ones; a widget state discarded in the
// middle of a drag (its widget left the view, the editor closed) hands its End to
// `abandon_gesture`, and the editor's `settle` right after the rebuild that dropped it sends it;
// `end_all` closes what is still open when the editor goes. An End without a Begin is not passed
// on. GUI thread only.
#include <utility>
#include <vector>

#include "lumbrel/widgets/param_gesture.h"

namespace lumbrel {

// From a widget state's destructor: the End its gesture on `target` still owes.
void abandon_gesture(ParamRef target);
// Ends owed by discarded states that no editor has claimed yet (tests).
std::vector<ParamRef> abandoned_gestures();
void clear_abandoned_gestures();

class OpenGestures {
public:
    // `send(const ParamGesture&)` hands one gesture to the host.
    template <class Send>
    void forward(const ParamGesture& g, Send&& send) {
        settle(send);
        switch (g.kind) {
            case ParamGesture::Kind::Begin: ++count(g.target); break;
            case ParamGesture::Kind::End:
                if (!close(g.target)) return;
                break;
            case ParamGesture::Kind::Set:
            case ParamGesture::Kind::SetOnce: break;
        }
        send(g);
    }

    // Sends the Ends that discarded states owe for gestures opened here.
    template <class Send>
    void settle(Send&& send) {
        for (ParamRef target : take_abandoned())
            if (close(target)) send(ParamGesture::end(target));
    }

    // Ends every gesture still open (the editor is closing).
    template <class Send>
    void end_all(Send&& send) {
        settle(send);
        for (auto& [param, n] : open_)
            for (; n > 0; --n) send(ParamGesture::end({param}));
        open_.clear();
    }

    bool is_open(ParamRef target) const;

private:
    int& count(ParamRef target);
    bool close(ParamRef target);
    // The abandoned Ends for parameters open here; the others stay for their own editor.
    std::vector<ParamRef> take_abandoned();

    std::vector<std::pair<plug::Param*, int>> open_;
};

}  // namespace lumbrel

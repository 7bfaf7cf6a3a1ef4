/*
 * Reads the monotonic clock in milliseconds and classifies a press against the one before, which
 * the caller keeps and passes in.
 */
#include "toolkit/ui/click.h"

namespace ui {

Millis SteadyClock::now() const {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

Click Click::classify(Point position, MouseButton button, Millis time, const std::optional<Click>& previous) {
    Click click;
    click.position_ = position;
    click.button_ = button;
    click.time_ = time;
    if (previous && previous->button_ == button && time >= previous->time_ &&
        time - previous->time_ <= kMaxInterval && distance(position, previous->position_) < kMaxDistance) {
        // A press after a triple is a double again: quick clicks run single, double, triple,
        // double.
        click.kind_ = previous->kind_ == Kind::Double ? Kind::Triple : Kind::Double;
    }
    return click;
}

}  // namespace ui

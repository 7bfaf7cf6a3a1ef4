#pragma once
// Work that takes longer than a frame, off the GUI thread: a job runs on a thread of its own and
// delivers its result to the task's owner (a widget state, the application), which takes it on
// the GUI thread, typically at its next update, and asks for a redraw.
//
// Dropping the task (its widget state leaves the tree, the editor closes) raises the job's
// cancelled flag and waits for the worker to end, so no thread outlives the editor and runs on in
// a plug-in that the host may unload, and the job never touches what the owner freed: it shares
// only the task's own record. The wait lasts as long as the job takes to notice the flag, so a job
// looks at it often (the reverb profile: every 100 of its 48000 frames) and then gives up.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace ui {

template <class R>
class BackgroundTask {
public:
    // Returns the result, or nothing (cancelled, or failed).
    using Job = std::function<std::optional<R>(const std::atomic<bool>& cancelled)>;

    BackgroundTask() = default;
    explicit BackgroundTask(Job job) : run_(std::make_unique<Run>()) {
        Run* run = run_.get();
        auto body = [run, job = std::move(job)] {
            // Nothing throws out of the worker (it would end the host).
            try {
                run->result = job(run->cancelled);
            } catch (...) {
                run->result.reset();
            }
            run->done.store(true, std::memory_order_release);
        };
        try {
            run->worker = std::thread(body);
        } catch (const std::system_error&) {
            body();  // no thread to be had: the job runs here
        }
    }
    ~BackgroundTask() { stop(); }
    BackgroundTask(BackgroundTask&&) noexcept = default;
    BackgroundTask& operator=(BackgroundTask&& other) noexcept {
        if (this != &other) {
            stop();
            run_ = std::move(other.run_);
        }
        return *this;
    }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // A job runs or has a result that was not taken.
    bool pending() const { return run_ != nullptr; }
    // The job has ended: `take` hands over its result.
    bool ready() const { return run_ && run_->done.load(std::memory_order_acquire); }
    // The ended job's result (nothing while it runs, or when it gave none); the task is then empty.
    std::optional<R> take() {
        if (!ready()) return std::nullopt;
        std::optional<R> result = std::move(run_->result);
        stop();
        return result;
    }

private:
    struct Run {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> done{false};
        std::optional<R> result;  // written by the worker before `done`
        std::thread worker;
    };

    void stop() {
        if (!run_) return;
        run_->cancelled.store(true, std::memory_order_relaxed);
        if (run_->worker.joinable()) run_->worker.join();
        run_.reset();
    }

    std::unique_ptr<Run> run_;
};

}  // namespace ui

#pragma once
// Runs part of a test in a child process, so that a host that dies (an X error meeting Xlib's
// default handler exits it, an abort, a crash) fails the test instead of ending the test runner.
// The child reports its own failed checks through GoogleTest as usual; the parent only learns how
// the child ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace child_process {

// The child's exit status when a check inside it failed (Xlib's default error handler exits with 1).
constexpr int kChecksFailed = 86;

struct Ending {
    bool finished = false;  // false: killed at the deadline
    int status = 0;         // from waitpid

    bool passed() const { return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    std::string describe() const {
        if (!finished) return "the child did not finish before its deadline and was killed";
        if (WIFSIGNALED(status)) return "the child was killed by signal " + std::to_string(WTERMSIG(status));
        const int code = WEXITSTATUS(status);
        if (code == 0) return "the child passed";
        if (code == kChecksFailed) return "checks failed in the child (see its output above)";
        return "the child exited with status " + std::to_string(code) +
               (code == 1 ? " (what Xlib's default error handler does on an X error)" : "");
    }
};

// Runs `body` in a fork of this process and waits for it up to `deadline`. The child must open its
// own X connection: one inherited from the parent is the parent's.
inline Ending run(const std::function<void()>& body, std::chrono::seconds deadline) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's own checks: it inherits those the test failed before it started.
        const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int earlier = result->total_part_count();
        body();
        bool failed = false;
        for (int i = earlier; i < result->total_part_count(); ++i) failed |= result->GetTestPartResult(i).failed();
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(failed ? kChecksFailed : 0);
    }
    Ending ending;
    if (pid < 0) return ending;
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &ending.status, WNOHANG) == pid) {
            ending.finished = true;
            return ending;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &ending.status, 0);
    return ending;
}

}  // namespace child_process

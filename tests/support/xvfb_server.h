#pragma once
// A private Xvfb server of a test's own, for a display unlike the one tests/support/with-xvfb gives (e.g.
// one without the GLX extension, or of another colour depth). Like that script it lets the server pick a free display
// (-displayfd) and keeps it from resetting (-noreset); a loaded machine may be slow to start one,
// so starting has a deadline and a few tries, and a failure says it was the machine.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace xvfb_server {

class Server {
public:
    // A 1600 × 1200 screen of `depth` bits a pixel. Nothing when no server came up; `why` then says
    // what happened.
    static std::optional<Server> start(const std::vector<std::string>& extra_arguments, std::string& why, int depth = 24) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Server server;
            if (server.launch(extra_arguments, depth, why)) return server;
        }
        return std::nullopt;
    }
    Server(Server&& other) noexcept : pid_(other.pid_), display_(std::move(other.display_)) { other.pid_ = -1; }
    ~Server() { stop(); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    Server& operator=(Server&&) = delete;

    // For DISPLAY, e.g. ":7".
    const std::string& display() const { return display_; }
    // The server's process, e.g. to stop it (SIGSTOP) as a server that no longer answers.
    pid_t pid() const { return pid_; }

private:
    Server() = default;

    bool launch(const std::vector<std::string>& extra_arguments, int depth, std::string& why) {
        int fds[2];
        if (pipe(fds) != 0) {
            why = "no pipe for -displayfd";
            return false;
        }
        std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                              "1600x1200x" + std::to_string(depth), "-nolisten", "tcp", "-noreset"};
        arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 2);
            std::vector<char*> argv;
            for (auto& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp("Xvfb", argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            why = "could not fork for Xvfb";
            return false;
        }
        // The server writes its display number once it accepts connections.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (poll(&p, 1, int(std::max<long>(1, left.count()))) <= 0) continue;
            char c = 0;
            if (read(fds[0], &c, 1) != 1) break;  // the server ended
            if (c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            why = "Xvfb did not start within 15 s (the machine, not the test)";
            stop();
            return false;
        }
        display_ = ":" + number;
        return true;
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        kill(pid_, SIGCONT);  // a stopped server ends only once it runs again
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace xvfb_server

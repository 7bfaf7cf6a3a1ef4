// editor-load: what the editor costs the host's process. Loads a built .clap as a host does, runs
// its audio in real time on a thread of its own (48 kHz, 256-frame blocks), calls the plug-in's
// timer every 16 ms as a host's GUI loop does, and measures the process's CPU time with the editor
// open in an X11 window and with it closed, idle and with one note held. Every measurement runs in
// a process of its own; the rounds alternate between the plug-ins given, so they share the
// machine's state. Needs an X server (e.g. tests/support/with-xvfb).
//
//   editor-load [--seconds S] [--rounds N] NAME=path/to/Vorlix.clap [NAME=...]
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/clap_gui/fake_host.h"
#include "tools/offline_host/clap_host.h"

#include <X11/Xlib.h>

namespace {

constexpr uint32_t kBlock = 256;
constexpr double kRate = 48000.0;
constexpr auto kTimerPeriod = std::chrono::milliseconds(16);

// --- One measurement, in a child process --------------------------------------------------------

double process_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The process's CPU time per second of wall time, in percent of one core, over `seconds` after a
// warm-up; -1 when something failed.
double measure(const char* path, bool editor, bool note, double seconds) {
    auto loaded = offline_host::Module::load(path);
    if (!loaded.ok()) {
        std::fprintf(stderr, "%s\n", loaded.error().c_str());
        return -1;
    }
    const clap_plugin_factory_t& factory = loaded.value()->factory();
    clap_gui_test::FakeHost host;
    const clap_plugin_t* plugin =
        factory.create_plugin(&factory, &host.host, factory.get_plugin_descriptor(&factory, 0)->id);
    if (!plugin || !plugin->init(plugin)) return -1;
    auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    auto* timer = static_cast<const clap_plugin_timer_support_t*>(plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    if (!gui || !timer || !plugin->activate(plugin, kRate, kBlock, kBlock)) return -1;

    // The audio thread, in real time; a note held from the first block when asked.
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        plugin->start_processing(plugin);
        offline_host::EventList note_on(4);
        note_on.note_on(0, 57, 0.8);
        const offline_host::EventList none(0);
        std::array<std::vector<float>, 2> buffers{std::vector<float>(kBlock), std::vector<float>(kBlock)};
        float* channels[2] = {buffers[0].data(), buffers[1].data()};
        clap_audio_buffer_t output{};
        output.data32 = channels;
        output.channel_count = 2;
        auto next = std::chrono::steady_clock::now();
        for (uint64_t b = 0; !stop.load(); ++b) {
            clap_process_t process{};
            process.steady_time = int64_t(b * kBlock);
            process.frames_count = kBlock;
            process.audio_outputs = &output;
            process.audio_outputs_count = 1;
            process.in_events = (b == 0 && note ? note_on : none).list();
            process.out_events = &host.out;
            plugin->process(plugin, &process);
            next += std::chrono::microseconds(int64_t(kBlock * 1e6 / kRate));
            std::this_thread::sleep_until(next);
        }
        plugin->stop_processing(plugin);
    });

    Display* display = XOpenDisplay(nullptr);
    ::Window parent = 0;
    bool open = false;
    if (editor) {
        if (!display) {
            std::fprintf(stderr, "no X display\n");
        } else {
            parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1120, 800, 0, 0, 0);
            XMapWindow(display, parent);
            XSync(display, False);
            clap_window_t window{};
            window.api = CLAP_WINDOW_API_X11;
            window.x11 = parent;
            open = gui->create(plugin, CLAP_WINDOW_API_X11, false) && gui->set_scale(plugin, 1.0) &&
                   gui->set_parent(plugin, &window) && gui->show(plugin);
        }
    }

    // The host's GUI loop: the timer every 16 ms.
    auto run = [&](double for_seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(for_seconds);
        auto next = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            for (clap_id id : std::vector<clap_id>(host.timers)) timer->on_timer(plugin, id);
            next += kTimerPeriod;
            std::this_thread::sleep_until(next);
        }
    };
    run(1.5);  // the first frames, the first note's attack
    const double cpu0 = process_cpu_seconds();
    const auto wall0 = std::chrono::steady_clock::now();
    run(seconds);
    const double cpu = process_cpu_seconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();

    if (open) gui->destroy(plugin);
    stop.store(true);
    audio.join();
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    if (display) {
        if (parent) XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }
    if (editor && !open) return -1;
    return 100.0 * cpu / wall;
}

// --- The runs, from the parent process -----------------------------------------------------------

struct Scenario {
    const char* name;
    bool editor;
    bool note;
};
constexpr Scenario kScenarios[] = {
    {"closed, idle", false, false}, {"open, idle", true, false}, {"closed, note", false, true}, {"open, note", true, true}};

double run_child(const char* self, const std::string& path, const Scenario& s, double seconds) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        const std::string secs = std::to_string(seconds);
        execl(self, self, "--child", path.c_str(), s.editor ? "1" : "0", s.note ? "1" : "0", secs.c_str(), nullptr);
        _exit(127);
    }
    close(pipe_fds[1]);
    char buffer[64] = {};
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer - 1);
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (n <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::atof(buffer);
}

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    // A measurement: --child PATH EDITOR NOTE SECONDS. It never starts measurements of its own.
    if (argc > 1 && !std::strcmp(argv[1], "--child")) {
        if (argc != 6) return 2;
        const double cpu = measure(argv[2], argv[3][0] == '1', argv[4][0] == '1', std::atof(argv[5]));
        if (cpu < 0) return 1;
        std::printf("%.3f\n", cpu);
        return 0;
    }
    double seconds = 10.0;
    int rounds = 3;
    std::vector<std::pair<std::string, std::string>> plugins;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (const char* eq = std::strchr(argv[i], '=')) plugins.push_back({std::string(argv[i], size_t(eq - argv[i])), eq + 1});
        else plugins.push_back({argv[i], argv[i]});
    }
    if (plugins.empty()) {
        std::fprintf(stderr, "usage: editor-load [--seconds S] [--rounds N] NAME=path/to/Vorlix.clap [NAME=...]\n");
        return 2;
    }
    // CPU % per plug-in and scenario, one value per round.
    std::map<std::pair<size_t, size_t>, std::vector<double>> results;
    for (int r = 0; r < rounds; ++r)
        for (size_t s = 0; s < std::size(kScenarios); ++s)
            for (size_t p = 0; p < plugins.size(); ++p) {
                const double v = run_child(argv[0], plugins[p].second, kScenarios[s], seconds);
                std::fprintf(stderr, "round %d, %s, %s: %.2f %%\n", r + 1, plugins[p].first.c_str(), kScenarios[s].name, v);
                if (v >= 0) results[{p, s}].push_back(v);
            }
    std::printf("Process CPU time, %% of one core (median of %d rounds of %.0f s; 48 kHz audio, timer every 16 ms)\n",
                rounds, seconds);
    std::printf("%-14s %14s %14s %14s %14s %16s %16s\n", "plug-in", "closed, idle", "open, idle", "closed, note",
                "open, note", "editor, idle", "editor, note");
    for (size_t p = 0; p < plugins.size(); ++p) {
        double m[4];
        for (size_t s = 0; s < 4; ++s) m[s] = median(results[{p, s}]);
        std::printf("%-14s %13.2f%% %13.2f%% %13.2f%% %13.2f%% %15.2f%% %15.2f%%\n", plugins[p].first.c_str(), m[0], m[1],
                    m[2], m[3], m[1] - m[0], m[3] - m[2]);
    }
    return 0;
}

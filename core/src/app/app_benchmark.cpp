// What a clock run costs: the time from an input event to the end of the
// process, and the processor time of a face that does not animate between its
// once-a-second frames. Each run is a real clock window (the app driver) on a
// private X server with the GPU of the machine (lavapipe here), and the input is
// real X input through the X test extension.
//
//   app-benchmark [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>

#include <unistd.h>

#include "testing/eventually.hpp"
#include "testing/program_run.hpp"
#include "testing/temporary_folder.hpp"
#include "testing/x_session.hpp"
#include "testing/xvfb.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quillmere_testing::ProgramRun;
using quillmere_testing::TemporaryFolder;
using quillmere_testing::XSession;
using quillmere_testing::Xvfb;

Xvfb start_server() {
  auto server = Xvfb::start(1280, 800);
  if (!server) throw std::runtime_error(server.error());
  return std::move(*server);
}

struct Display {
  Xvfb xvfb = start_server();
  XSession x{xvfb.display()};
  TemporaryFolder folder;
  int runs = 0;

  static Display& get() {
    static Display display;
    return display;
  }

  ProgramRun start(const std::vector<std::string>& arguments) {
    fs::path run_folder = folder / std::to_string(runs++);
    fs::create_directories(run_folder);
    return ProgramRun::start(
        APP_DRIVER, arguments, run_folder,
        {{"DISPLAY", xvfb.display()}, {"QUILLMERE_LOG", "info"}, {"QUILLMERE_LOG_STYLE", "never"}});
  }
};

bool wait_for_log(ProgramRun& run, std::string_view line) {
  bool logged = false;
  quillmere_testing::eventually(
      [&] {
        logged = run.standard_error().find(line) != std::string::npos;
        return logged || !run.running();
      },
      60s);
  return logged;
}

enum class When { WhilePreparing, Idle, IdleHandsOnly };

// The wall-clock instant of the run's "Exiting:" line (the log writes
// milliseconds in UTC), as the system clock counts.
std::optional<std::chrono::system_clock::time_point> exit_logged(const std::string& log) {
  auto at = log.find("] Exiting: ");
  if (at == std::string::npos) return std::nullopt;
  auto line = log.rfind('[', at);
  std::tm parts{};
  int ms = 0;
  if (std::sscanf(log.c_str() + line, "[%d-%d-%dT%d:%d:%d.%dZ", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                  &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &ms) != 7) {
    return std::nullopt;
  }
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return std::chrono::system_clock::from_time_t(timegm(&parts)) + std::chrono::milliseconds(ms);
}

// From a key press to the end of the process.
void input_to_exit(benchmark::State& state, When when) {
  auto& display = Display::get();
  int while_preparing = 0;
  double to_decision_ms = 0;
  for (auto _ : state) {
    auto run = when == When::IdleHandsOnly ? display.start({"--fullscreen", HANDS_ONLY_FACE})
                                           : display.start({"--fullscreen", "--builtin"});
    if (!display.x.wait_for_window("Quillmere", 60s)) {
      state.SkipWithError("the clock window did not appear");
      return;
    }
    if (when != When::WhilePreparing && !wait_for_log(run, "Full size background ready")) {
      state.SkipWithError("the clock did not get ready");
      return;
    }
    auto start = std::chrono::steady_clock::now();
    auto wall_start = std::chrono::system_clock::now();
    display.x.type_key("a");
    // A fine poll of its own, not eventually's: the measured time ends here.
    while (run.running()) std::this_thread::sleep_for(100us);
    auto ended = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(ended - start).count());
    if (run.wait(1s) != 0) {
      state.SkipWithError("the run did not end with exit code 0");
      return;
    }
    std::string log = run.standard_error();
    if (log.find("Startup: preview preparation took") == std::string::npos) ++while_preparing;
    if (auto logged = exit_logged(log))
      to_decision_ms += std::chrono::duration<double, std::milli>(*logged - wall_start).count();
  }
  state.counters["ended_while_preparing"] = benchmark::Counter(while_preparing, benchmark::Counter::kAvgIterations);
  // From the key to the "Exiting:" line (to the millisecond): how long the
  // input takes to be seen; the rest of the time is the end of the process.
  state.counters["to_exit_line_ms"] = benchmark::Counter(to_decision_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(input_to_exit, while_preparing, When::WhilePreparing)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(input_to_exit, idle, When::Idle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(input_to_exit, idle_hands_only, When::IdleHandsOnly)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The clock run: the child of this process that runs the app driver.
pid_t clock_pid() {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string pid, name, state;
    pid_t parent = 0;
    if (!(in >> pid >> name >> state >> parent)) continue;
    if (parent == getpid() && name == "(quillmere-app-d)") return std::stoi(pid);
  }
  return 0;
}

// The processor time of every thread of the process so far.
std::chrono::nanoseconds cpu_time(pid_t pid) {
  std::chrono::nanoseconds total{0};
  for (const auto& task : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task")) {
    std::ifstream in(task.path() / "schedstat");
    long long on_cpu = 0;
    if (in >> on_cpu) total += std::chrono::nanoseconds(on_cpu);
  }
  return total;
}

// A face with an hour and a minute hand only, once it is fully prepared: the
// share of one core it takes over ten seconds, frames included.
void idle_hands_only(benchmark::State& state) {
  auto& display = Display::get();
  for (auto _ : state) {
    auto run = display.start({"--fullscreen", HANDS_ONLY_FACE});
    if (!wait_for_log(run, "Full size background ready")) {
      state.SkipWithError("the clock did not get ready");
      return;
    }
    std::this_thread::sleep_for(1s);  // past the frame that follows the background's arrival
    pid_t pid = clock_pid();
    auto cpu_before = cpu_time(pid);
    auto before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(10s);  // the span measured
    auto cpu_after = cpu_time(pid);
    auto after = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(after - before).count());
    state.counters["cpu_percent_of_one_core"] = 100.0 * std::chrono::duration<double>(cpu_after - cpu_before).count() /
                                                std::chrono::duration<double>(after - before).count();
    display.x.type_key("a");
    run.wait(10s);
  }
}
BENCHMARK(idle_hands_only)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

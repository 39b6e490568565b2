// Each case runs in a process of its own (a death test), since the signals'
// handling is the whole process's and ends it. Each child has a backstop: when
// the forced end does not come, it is killed within seconds, and the case fails
// instead of hanging for the whole run's time limit.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/signals/quit_signals.hpp"

namespace {

namespace signals = quillmere_platform::signals;
using namespace std::chrono_literals;

constexpr int forced_exit_code = 7;
constexpr auto grace = 200ms;

void say(std::string_view text) { [[maybe_unused]] auto written = ::write(STDERR_FILENO, text.data(), text.size()); }

// In the death test's process: a failed check ends it with its own code.
void check(bool condition, std::string_view what) {
  if (condition) return;
  say("failed: ");
  say(what);
  say("\n");
  ::_exit(90);
}

// Async-signal-safe, as the forced end's report must be.
void report(int signal) {
  say("forced end: ");
  say(signals::signal_name(signal));
  say("\n");
}

// Kills the death test's process well after every end it waits for. Not
// alarm(): SIGALRM is the grace timer's, and one that is not passes over.
void start_backstop() {
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGKILL;
  timer_t backstop{};
  check(::timer_create(CLOCK_MONOTONIC, &event, &backstop) == 0, "backstop made");
  itimerspec once{};
  once.it_value.tv_sec = 10;
  check(::timer_settime(backstop, 0, &once, nullptr) == 0, "backstop started");
}

void catch_signals() {
  start_backstop();
  const auto caught = signals::catch_quit_signals({.report = report, .exit_code = forced_exit_code, .grace = grace});
  check(caught.has_value(), "caught");
}

bool readable(int fd) {
  pollfd watch{fd, POLLIN, 0};
  return ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLIN) != 0;
}

// As a main thread stuck in the GPU driver: waiting for what never comes.
[[noreturn]] void block_for_ever() {
  std::mutex lock;
  std::condition_variable never;
  std::unique_lock held(lock);
  for (;;) never.wait(held);
}

class QuitSignals : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignals, MakeTheDescriptorReadableAndEndABlockedProcessWithTheReport) {
  const int signal = GetParam();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        catch_signals();
        check(!readable(signals::quit_descriptor()), "nothing to read before the signal");
        check(!signals::quit_signal().has_value(), "no signal yet");
        ::raise(signal);
        check(readable(signals::quit_descriptor()), "readable after the signal");
        check(readable(signals::quit_descriptor()), "still readable");
        check(signals::quit_signal() == signal, "the signal is told");
        block_for_ever();
      },
      ::testing::ExitedWithCode(forced_exit_code), "^forced end: SIG" + std::string(sigabbrev_np(signal)) + "\n$");
  // The process's start included; well within a second past the grace.
  EXPECT_LT(std::chrono::steady_clock::now() - start, grace + 1s);
}

INSTANTIATE_TEST_SUITE_P(Each, QuitSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(QuitSignalNames, AreTheSignalsOwn) {
  EXPECT_EQ(signals::signal_name(SIGTERM), "SIGTERM");
  EXPECT_EQ(signals::signal_name(SIGINT), "SIGINT");
  EXPECT_EQ(signals::signal_name(SIGHUP), "SIGHUP");
  EXPECT_EQ(signals::signal_name(SIGUSR1), "a signal");
}

TEST(QuitSignal, TheForcedEndSaysNothingOnceARunHasTakenTheReport) {
  EXPECT_EXIT(
      {
        catch_signals();
        ::raise(SIGTERM);
        check(signals::take_end_report(), "the first take");
        check(!signals::take_end_report(), "only once");
        block_for_ever();
      },
      ::testing::ExitedWithCode(forced_exit_code), "^$");
}

TEST(QuitSignal, OnlyTheFirstCountsAndALaterOneDoesNotPutTheEndOff) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        catch_signals();
        ::raise(SIGHUP);
        ::usleep(100'000);
        ::raise(SIGTERM);
        ::raise(SIGINT);
        check(signals::quit_signal() == SIGHUP, "the first");
        block_for_ever();
      },
      ::testing::ExitedWithCode(forced_exit_code), "^forced end: SIGHUP\n$");
  EXPECT_LT(std::chrono::steady_clock::now() - start, grace + 1s);
}

// A hold lives across the grace: the forced end comes as it ends, and not
// before. One that ended before the grace ran out does not put the end off.
TEST(QuitSignal, TheForcedEndWaitsForTheHoldsThatLive) {
  EXPECT_EXIT(
      {
        catch_signals();
        {
          const signals::ForcedEndHold outer;
          {
            const signals::ForcedEndHold inner;
            ::raise(SIGTERM);
            ::usleep(3 * 200'000);
            say("after the grace\n");
          }
          ::usleep(200'000);
          say("the inner hold ended\n");
        }
        say("not reached\n");
        ::_exit(3);
      },
      ::testing::ExitedWithCode(forced_exit_code), "^after the grace\nthe inner hold ended\nforced end: SIGTERM\n$");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        catch_signals();
        {
          const signals::ForcedEndHold hold;
          ::raise(SIGINT);
        }
        block_for_ever();
      },
      ::testing::ExitedWithCode(forced_exit_code), "^forced end: SIGINT\n$");
  EXPECT_LT(std::chrono::steady_clock::now() - start, grace + 1s);
}

TEST(QuitSignal, WithoutAQuitSignalNothingEnds) {
  EXPECT_EXIT(
      {
        catch_signals();
        // An alarm that is not the grace timer's is passed over.
        ::raise(SIGALRM);
        ::usleep(2 * 200'000);
        check(!signals::quit_signal().has_value(), "no quit signal");
        check(!readable(signals::quit_descriptor()), "nothing to read");
        ::_exit(3);
      },
      ::testing::ExitedWithCode(3), "^$");
}

TEST(QuitSignal, TheDescriptorClosesOnExecAndIsCaughtOnce) {
  EXPECT_EXIT(
      {
        check(signals::quit_descriptor() == -1, "none before");
        catch_signals();
        const int flags = ::fcntl(signals::quit_descriptor(), F_GETFD);
        check(flags >= 0 && (flags & FD_CLOEXEC) != 0, "closes on exec");
        const auto again = signals::catch_quit_signals({});
        check(!again.has_value() && again.error() == "the quit signals are caught already", "refused");
        ::_exit(3);
      },
      ::testing::ExitedWithCode(3), "^$");
}

// Started with the standard descriptors closed, the system hands out 0, 1 and
// 2 first: the quit descriptor must not be among them, or whatever is written
// to standard error would make it readable.
TEST(QuitSignal, TheDescriptorIsNoStandardOneWhenTheyAreClosed) {
  EXPECT_EXIT(
      {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
        catch_signals();
        if (signals::quit_descriptor() <= STDERR_FILENO) ::_exit(4);
        for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
          if (::fcntl(fd, F_GETFD) != -1) ::_exit(5);
        }
        if (readable(signals::quit_descriptor())) ::_exit(6);
        ::raise(SIGHUP);
        if (!readable(signals::quit_descriptor())) ::_exit(7);
        ::_exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace

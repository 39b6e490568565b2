#pragma once
// For GoogleTest tests of calls that must not block on a named pipe: the call
// runs on a thread of its own. One that still waits after ten seconds fails the
// test and is then let go by opening both ends of the pipe, so that the test
// ends in seconds either way. One test thread; the call runs on another.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

namespace quillmere_testing {

template <class Call>
auto unblocked_call(const std::filesystem::path& pipe, Call call) {
  auto result = std::async(std::launch::async, call);
  if (result.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
    ADD_FAILURE() << "the call waited on " << pipe;
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    result.wait();
    ::close(writer);
    ::close(reader);
  }
  return result.get();
}

}  // namespace quillmere_testing

#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace quillmere_core::timing {

// Times the steps of start-up and logs them at info level:
//   Resume: window creation took 12.5ms
//   Resume: total 40ms
class Stopwatch {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit Stopwatch(std::string name);
  // With another clock, for tests.
  Stopwatch(std::string name, Clock clock);

  // Logs "{name}: {label} took {time since the last lap}" and starts the next lap.
  void lap(std::string_view label);
  // Logs "{name}: total {time since the stopwatch was made}".
  void total() const;

  const std::string& name() const { return name_; }

 private:
  std::string name_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace quillmere_core::timing

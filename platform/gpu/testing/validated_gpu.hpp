#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gpu/gpu.hpp"

namespace quillmere_platform::gpu::test_support {

// Every validation-layer message and device error of a test, from any thread.
class MessageLog {
 public:
  void add(std::string line);
  std::vector<std::string> take();

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

struct ValidatedGpu {
  std::shared_ptr<MessageLog> log = std::make_shared<MessageLog>();
  Instance instance;
  Adapter adapter;
  Device device;
  Queue queue;
};

// An instance with the validation layers on, the default adapter and a device with
// the default limits; every message lands in `log`.
ValidatedGpu make_validated_gpu();

// A reference that expires once the device is gone: its last handle released,
// and every object and worker that holds the device with it.
std::weak_ptr<const void> device_lifetime(const Device& device);

// A test on the GPU that fails on any validation message or device error, unless
// the test takes them from `gpu.log` itself. The last check comes when the fixture
// is destroyed, after the GPU objects of derived fixtures are gone and the device
// with them, so that what their release reports counts too.
class GpuTest : public ::testing::Test {
 protected:
  ~GpuTest() override;
  void SetUp() override;
  void TearDown() override;
  // Lets the GPU finish and returns the messages so far.
  std::vector<std::string> messages();

  ValidatedGpu gpu;
};

}  // namespace quillmere_platform::gpu::test_support

/*
 * Builds the validated GPU that tests use and the fixture that checks its message log.
 * make_validated_gpu gives its callbacks a weak pointer, so they add lines only while the log
 * exists. When no adapter or device is found, it logs the reason and returns with the device
 * invalid; GpuTest::SetUp then fails fatally and prints the log. The log is checked at TearDown
 * and again in the destructor, after derived fixtures' members are released.
 */
#include "platform/gpu/testing/validated_gpu.hpp"

#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu::test_support {

// The mutex is there because validation and device-error callbacks may come from any thread.
void MessageLog::add(std::string line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<std::string> MessageLog::take() {
  std::lock_guard lock(mutex_);
  // The log is emptied as it is read, so each message is reported only once.
  return std::exchange(lines_, {});
}

std::weak_ptr<const void> device_lifetime(const Device& device) { return detail::state_of(device); }

ValidatedGpu make_validated_gpu() {
  ValidatedGpu gpu;
  std::weak_ptr<MessageLog> log = gpu.log;
  InstanceDescriptor descriptor;
  descriptor.validation = true;
  descriptor.on_validation_message = [log](const ValidationMessage& message) {
    if (auto target = log.lock()) target->add("validation: " + message.text);
  };
  gpu.instance = Instance::create(descriptor);
  auto adapter = gpu.instance.request_adapter();
  if (!adapter) {
    gpu.log->add("no adapter: " + adapter.error().message);
    return gpu;
  }
  gpu.adapter = *adapter;
  auto device = gpu.adapter.request_device({"Test Device", {}, Limits::defaults()});
  if (!device) {
    gpu.log->add("no device: " + device.error().message);
    return gpu;
  }
  gpu.device = *device;
  gpu.device.set_error_callback([log](const Error& error) {
    if (auto target = log.lock()) target->add("device error: " + error.message);
  });
  gpu.queue = gpu.device.queue();
  return gpu;
}

void GpuTest::SetUp() {
  gpu = make_validated_gpu();
  ASSERT_TRUE(gpu.device.valid()) << ::testing::PrintToString(gpu.log->take());
}

std::vector<std::string> GpuTest::messages() {
  // Waiting until the device is idle lets callbacks for submitted work arrive before the log is
  // taken.
  if (gpu.device.valid()) gpu.device.poll(PollWait::UntilIdle);
  return gpu.log->take();
}

void GpuTest::TearDown() {
  // The test's handles released; the log stays for what comes later.
  std::shared_ptr<MessageLog> log = gpu.log;
  // This releases the test's handles but puts the log back, so the destructor can check what their
  // release reports.
  gpu = ValidatedGpu{};
  gpu.log = log;
  EXPECT_EQ(log->take(), std::vector<std::string>{});
}

GpuTest::~GpuTest() {
  // Derived fixtures' members are released by now, and with the last of them the
  // device: its leak checks and late misuse land here.
  std::shared_ptr<MessageLog> log = gpu.log;
  gpu = ValidatedGpu{};
  EXPECT_EQ(log->take(), std::vector<std::string>{});
}

}  // namespace quillmere_platform::gpu::test_support

#include "platform/gpu/testing/validated_gpu.hpp"

#include <gtest/gtest-spi.h>

#include <array>

namespace quillmere_platform::gpu::test_support {
namespace {

// A GPU object that misuses the queue when it is released, as a leak or a late
// mistake of the layer would report only then.
struct MisuseOnRelease {
  Queue queue;
  Buffer buffer;
  ~MisuseOnRelease() {
    std::array<std::uint8_t, 3> bytes{};
    if (buffer.valid()) queue.write_buffer(buffer, 0, std::as_bytes(std::span(bytes)));
  }
};

// A fixture keeping GPU objects of its own, which are released after its TearDown.
class FixtureWithMembers : public GpuTest {
 public:
  void TestBody() override {
    member.queue = gpu.queue;
    member.buffer = gpu.device.create_buffer({"Late", 16, BufferUsage::CopyDst | BufferUsage::Uniform, false});
  }
  void run_whole() {
    SetUp();
    TestBody();
    TearDown();
  }

  MisuseOnRelease member;
};

TEST(GpuTestFixture, MessagesWhileTheFixtureReleasesItsOwnObjectsFailTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        FixtureWithMembers fixture;
        fixture.run_whole();
      },
      "offset and size must be multiples of 4");
}

}  // namespace
}  // namespace quillmere_platform::gpu::test_support

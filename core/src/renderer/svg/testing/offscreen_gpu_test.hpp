#pragma once

// For tests: a validated GPU with an offscreen frame target. Workers that a test
// started (a preview, a resize, a style preparation) hold the device until they
// end, so the test ends only after the last of them has let it go.

#include <memory>

#include "core/src/renderer/svg/frame_target/frame_target.hpp"
#include "core/src/renderer/svg/testing/worker_end.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"

namespace quillmere_core::renderer::svg::test_support {

class OffscreenGpuTest : public quillmere_platform::gpu::test_support::GpuTest {
 protected:
  void TearDown() override {
    target.reset();
    std::weak_ptr device = quillmere_platform::gpu::test_support::device_lifetime(gpu.device);
    GpuTest::TearDown();
    EXPECT_TRUE(released(device));
  }

  std::shared_ptr<OffscreenTarget> target = std::make_shared<OffscreenTarget>();
};

}  // namespace quillmere_core::renderer::svg::test_support

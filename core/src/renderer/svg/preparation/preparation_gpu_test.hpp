#pragma once

// For the preparation tests: a validated GPU on lavapipe with the clock's
// pipelines shared as a preparation shares them, and a look into the log.
// Test thread only; the fixture fails a test on any validation message.

#include <memory>
#include <string>
#include <string_view>

#include "core/src/log/log.hpp"
#include "core/src/renderer/svg/pipelines/pipeline_set.hpp"
#include "core/src/renderer/svg/preparation/preparation.hpp"
#include "platform/gpu/testing/validated_gpu.hpp"

namespace quillmere_core::renderer::svg::testing {

class PreparationGpuTest : public quillmere_platform::gpu::test_support::GpuTest {
 protected:
  GpuShared shared() {
    if (!pipelines_) {
      pipelines_ = std::make_shared<const PipelineSet>(
          create_pipeline_set(gpu.device, quillmere_platform::gpu::TextureFormat::Bgra8Unorm));
    }
    return GpuShared{gpu.device, gpu.queue, pipelines_};
  }

 private:
  std::shared_ptr<const PipelineSet> pipelines_;
};

// Whether a line of the preparation's target at this level begins with `start`.
inline bool preparation_logged(const log::LogCapture& capture, log::Level level, std::string_view start) {
  for (const auto& line : capture.lines()) {
    if (line.level == level && line.target == "quillmere_core::renderer::svg::preparation" &&
        line.message.starts_with(start)) {
      return true;
    }
  }
  return false;
}

}  // namespace quillmere_core::renderer::svg::testing

#pragma once

// Inside of the GPU layer: the steps every create function of the device shares.
//
// A create function first checks its descriptor, one check per part of it, each
// giving the reason it refuses that part or none; only then does it fill the Vulkan
// structures and make the object. `Creation` holds the new object's state from the
// start, so that a refused object is still a handle that knows its label, and it
// reports a refusal or a failure under the object's name ("Texture 'Dial': a side
// is 0") to the device's error callback.
//
// Threads: a `Creation` lives on the thread that called the create function, for
// that one call.
// Not offered: the checks themselves, which belong to each kind of object.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu::detail {

// Why a descriptor, or a part of it, is refused; none when it passes.
using Refusal = std::optional<std::string>;

template <class Handle, class State>
class Creation {
 public:
  // A new state with the label; `what` names the object in messages.
  Creation(const std::shared_ptr<DeviceCore>& core, std::string what, std::string_view label)
      : state(std::make_shared<State>()), core_(core), what_(std::move(what)) {
    if constexpr (requires(State & s) { s.core; }) state->core = core;
    state->label = std::string(label);
  }

  DeviceCore& core() const { return *core_; }

  // The invalid handle, after the validation error that says why.
  Handle refuse(std::string_view why) const { return fail(ErrorType::Validation, why); }

  // The invalid handle, after an error of `type`: Vulkan did not make the object.
  Handle fail(ErrorType type, std::string_view why) const {
    core_->report(type, what_ + ": " + std::string(why));
    return handle();
  }

  // Gives a Vulkan object the label, so that the validation layers' messages name it.
  template <class VulkanHandle>
  void name(VkObjectType type, VulkanHandle object) const {
    core_->name_object(type, reinterpret_cast<std::uint64_t>(object), state->label);
  }

  // The handle of the object made as `object`, named after the label.
  template <class VulkanHandle>
  Handle made(VkObjectType type, VulkanHandle object) const {
    name(type, object);
    return handle();
  }

  Handle handle() const { return make_handle<Handle>(state); }

  const std::shared_ptr<State> state;

 private:
  std::shared_ptr<DeviceCore> core_;
  std::string what_;
};

}  // namespace quillmere_platform::gpu::detail

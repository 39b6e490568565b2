/*
 * Implements the per-device core that every GPU object shares: the error callback, the pools of
 * reusable command buffers, staging chunks and descriptor pools, and the one queue that takes all
 * submissions. Queue writes collect in a pending batch (a command buffer, staging chunks and
 * objects to keep alive). submit_locked sends that batch together with any extra command buffers,
 * signals the timeline semaphore with the next serial, and appends an entry to in_flight. retire
 * reads the semaphore, takes finished entries off the front, and returns their pools and chunks to
 * the free lists or destroys them; wait_for and wait_idle block first and then retire. queue_mutex
 * guards the batch and serials, pool_mutex the free lists, descriptor_mutex the descriptor pools
 * and error_mutex the callback.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu {
namespace detail {
namespace {

// 4u << 20 is 4 MiB. Only chunks of exactly this size are kept for reuse, at most
// kept_staging_chunks of them.
constexpr std::uint64_t staging_chunk_size = 4u << 20;
constexpr std::size_t kept_staging_chunks = 8;
// Enough for the submissions in flight, the pending batch and a few encoders being
// recorded at once.
constexpr std::size_t kept_command_pools = 16;

}  // namespace

// The GPU is waited on before anything is destroyed, since submitted work may still use these
// pools and chunks. Clearing in_flight then drops the objects its entries keep alive while the
// VkDevice still exists.
DeviceCore::~DeviceCore() {
  // A core whose device was never made has nothing to destroy.
  if (device == VK_NULL_HANDLE) return;
  vkDeviceWaitIdle(device);
  in_flight.clear();
  auto drop_chunk = [&](StagingChunk& chunk) {
    vkDestroyBuffer(device, chunk.buffer, nullptr);
    vkFreeMemory(device, chunk.memory, nullptr);
  };
  for (auto& chunk : pending.chunks) drop_chunk(chunk);
  for (auto& chunk : free_chunks) drop_chunk(chunk);
  if (pending.pool) vkDestroyCommandPool(device, pending.pool, nullptr);
  for (const PooledCommands& p : free_pools) vkDestroyCommandPool(device, p.pool, nullptr);
  for (VkDescriptorPool pool : descriptor_pools) vkDestroyDescriptorPool(device, pool, nullptr);
  if (timeline) vkDestroySemaphore(device, timeline, nullptr);
  vkDestroyDevice(device, nullptr);
}

// Writes still in the pending batch are submitted and the queue is drained, so queued writes are
// not dropped when this handle state ends.
DeviceHandleState::~DeviceHandleState() {
  {
    std::lock_guard lock(core->queue_mutex);
    if (core->pending.commands) core->submit_locked({}, {}, {});
  }
  core->wait_idle();
}

// The callback is copied under the lock and called outside it, so a callback can install a new one
// or report again without deadlocking on error_mutex. With no callback set, the message goes to
// stderr.
void DeviceCore::report(ErrorType type, std::string message) {
  std::function<void(const Error&)> callback;
  {
    std::lock_guard lock(error_mutex);
    callback = on_error;
  }
  Error error{type, std::move(message)};
  if (callback) {
    callback(error);
  } else {
    std::fprintf(stderr, "GPU error: %s\n", error.message.c_str());
  }
}

void DeviceCore::name_object(VkObjectType type, std::uint64_t handle, const std::string& name) const {
  // Naming is skipped when the debug-utils function was not loaded, the name is empty or the
  // handle is null.
  if (!instance->set_object_name || name.empty() || handle == 0) return;
  auto info = detail::vk_struct<VkDebugUtilsObjectNameInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT);
  info.objectType = type;
  info.objectHandle = handle;
  info.pObjectName = name.c_str();
  instance->set_object_name(device, &info);
}

// Returns the first allowed type that has every wanted and every preferred flag. Failing that, it
// returns the first type with every wanted flag, and none when no type has them. Example:
// type_bits 0b110 leaves type 0 out, so only types 1 and 2 are looked at.
std::optional<std::uint32_t> DeviceCore::memory_type(std::uint32_t type_bits, VkMemoryPropertyFlags wanted,
                                                     VkMemoryPropertyFlags preferred) const {
  std::optional<std::uint32_t> fallback;
  for (std::uint32_t i = 0; i < memory_properties.memoryTypeCount; ++i) {
    if (!(type_bits & (1u << i))) continue;
    VkMemoryPropertyFlags flags = memory_properties.memoryTypes[i].propertyFlags;
    if ((flags & wanted) != wanted) continue;
    if ((flags & preferred) == preferred) return i;
    if (!fallback) fallback = i;
  }
  return fallback;
}

// A spare pool, with its one command buffer, is reused when there is one. Otherwise a transient
// pool is made with one primary buffer in it. An empty PooledCommands means failure; a pool whose
// buffer could not be allocated is destroyed instead of being returned half-made.
PooledCommands DeviceCore::take_commands() {
  {
    std::lock_guard lock(pool_mutex);
    if (!free_pools.empty()) {
      PooledCommands spare = free_pools.back();
      free_pools.pop_back();
      return spare;
    }
  }
  auto info = detail::vk_struct<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
  info.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
  info.queueFamilyIndex = queue_family;
  PooledCommands made;
  if (vkCreateCommandPool(device, &info, nullptr, &made.pool) != VK_SUCCESS) return {};
  auto allocate = detail::vk_struct<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
  allocate.commandPool = made.pool;
  allocate.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  allocate.commandBufferCount = 1;
  if (vkAllocateCommandBuffers(device, &allocate, &made.commands) != VK_SUCCESS) {
    vkDestroyCommandPool(device, made.pool, nullptr);
    return {};
  }
  return made;
}

// Empty entries are dropped, and each pool is reset outside the lock, which also resets its
// buffer. Then up to kept_command_pools spares are kept. A reset needs the GPU to be done with the
// buffer: retire passes finished pools and the encoder states pass unsubmitted ones.
void DeviceCore::return_pools(std::vector<PooledCommands> pools) {
  std::erase_if(pools, [](const PooledCommands& p) { return p.pool == VK_NULL_HANDLE; });
  for (const PooledCommands& p : pools) vkResetCommandPool(device, p.pool, 0);
  {
    std::lock_guard lock(pool_mutex);
    while (!pools.empty() && free_pools.size() < kept_command_pools) {
      free_pools.push_back(pools.back());
      pools.pop_back();
    }
  }
  // Beyond the spare ones a burst of recordings needed: their buffers go with them.
  for (const PooledCommands& p : pools) vkDestroyCommandPool(device, p.pool, nullptr);
}

// The batch's command buffer is opened on the first queue write and grows until submit_locked ends
// it and sends it. The result is null when no pool could be had.
VkCommandBuffer DeviceCore::pending_commands() {
  if (pending.commands) return pending.commands;
  PooledCommands taken = take_commands();
  if (!taken.commands) return VK_NULL_HANDLE;
  pending.pool = taken.pool;
  pending.commands = taken.commands;
  auto begin = detail::vk_struct<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(pending.commands, &begin);
  name_object(VK_OBJECT_TYPE_COMMAND_BUFFER, reinterpret_cast<std::uint64_t>(pending.commands), "Queue Writes");
  return pending.commands;
}

std::pair<StagingChunk*, std::uint64_t> DeviceCore::pending_staging(std::uint64_t size) {
  // The size is rounded up to a multiple of 16 so that each suballocation starts 16-byte aligned:
  // 20 becomes 32, and 32 stays 32.
  size = (size + 15) & ~std::uint64_t{15};
  // Only the tail of the newest chunk in the batch is tried; earlier chunks are not revisited.
  if (!pending.chunks.empty()) {
    StagingChunk& last = pending.chunks.back();
    if (last.size - last.used >= size) {
      std::uint64_t offset = last.used;
      last.used += size;
      return {&last, offset};
    }
  }
  {
    // Next comes the first free chunk that is big enough. It joins the batch with this request at
    // offset 0.
    std::lock_guard lock(pool_mutex);
    auto found =
        std::find_if(free_chunks.begin(), free_chunks.end(), [&](const StagingChunk& c) { return c.size >= size; });
    if (found != free_chunks.end()) {
      pending.chunks.push_back(*found);
      free_chunks.erase(found);
      pending.chunks.back().used = size;
      return {&pending.chunks.back(), 0};
    }
  }
  StagingChunk chunk;
  // A 10 MiB write gets a 10 MiB chunk here. Because its size is not staging_chunk_size, retire
  // destroys it instead of keeping it.
  chunk.size = std::max(size, staging_chunk_size);
  auto info = detail::vk_struct<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
  info.size = chunk.size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  if (vkCreateBuffer(device, &info, nullptr, &chunk.buffer) != VK_SUCCESS) return {nullptr, 0};
  VkMemoryRequirements requirements;
  vkGetBufferMemoryRequirements(device, chunk.buffer, &requirements);
  // Any host-visible, coherent type will do, so written bytes need no flush. The memory stays
  // mapped for the chunk's whole life.
  auto type = memory_type(requirements.memoryTypeBits,
                          VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 0);
  auto allocate = detail::vk_struct<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
  allocate.allocationSize = requirements.size;
  // value_or only fills the struct; a missing type is caught by the test just below, before any
  // allocation.
  allocate.memoryTypeIndex = type.value_or(0);
  void* mapped = nullptr;
  if (!type || vkAllocateMemory(device, &allocate, nullptr, &chunk.memory) != VK_SUCCESS) {
    vkDestroyBuffer(device, chunk.buffer, nullptr);
    return {nullptr, 0};
  }
  vkBindBufferMemory(device, chunk.buffer, chunk.memory, 0);
  if (vkMapMemory(device, chunk.memory, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS) {
    vkDestroyBuffer(device, chunk.buffer, nullptr);
    vkFreeMemory(device, chunk.memory, nullptr);
    return {nullptr, 0};
  }
  chunk.mapped = static_cast<std::byte*>(mapped);
  chunk.used = size;
  name_object(VK_OBJECT_TYPE_BUFFER, reinterpret_cast<std::uint64_t>(chunk.buffer), "Staging Buffer");
  // The returned pointer points into pending.chunks, so it is good only until that vector next
  // grows.
  pending.chunks.push_back(chunk);
  return {&pending.chunks.back(), 0};
}

// Submits the batch's buffer, closed after a final memory barrier, followed by the extra buffers,
// in one vkQueueSubmit. The submission waits on the batch's semaphores and signals the timeline
// with submitted_serial + 1, plus `signal` when one is given. Its callers here hold queue_mutex.
std::uint64_t DeviceCore::submit_locked(const std::vector<VkCommandBuffer>& extra, std::vector<PooledCommands> pools,
                                        KeepAlive keep, VkSemaphore signal) {
  std::vector<VkCommandBuffer> buffers;
  InFlight entry;
  if (pending.commands) {
    memory_barrier(pending.commands);
    vkEndCommandBuffer(pending.commands);
    buffers.push_back(pending.commands);
    entry.recorded.push_back({pending.pool, pending.commands});
  }
  buffers.insert(buffers.end(), extra.begin(), extra.end());
  std::uint64_t serial = submitted_serial + 1;

  // Each wait and the extra signal get the value 0, which Vulkan ignores for binary semaphores;
  // only the timeline gets a real value.
  std::vector<std::uint64_t> wait_values(pending.wait_semaphores.size(), 0);
  std::vector<VkSemaphore> signals{timeline};
  std::vector<std::uint64_t> signal_values{serial};
  if (signal) {
    signals.push_back(signal);
    signal_values.push_back(0);
  }
  auto values = detail::vk_struct<VkTimelineSemaphoreSubmitInfo>(VK_STRUCTURE_TYPE_TIMELINE_SEMAPHORE_SUBMIT_INFO);
  values.waitSemaphoreValueCount = static_cast<std::uint32_t>(wait_values.size());
  values.pWaitSemaphoreValues = wait_values.data();
  values.signalSemaphoreValueCount = static_cast<std::uint32_t>(signal_values.size());
  values.pSignalSemaphoreValues = signal_values.data();
  auto info = detail::vk_struct<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
  info.pNext = &values;
  info.waitSemaphoreCount = static_cast<std::uint32_t>(pending.wait_semaphores.size());
  info.pWaitSemaphores = pending.wait_semaphores.data();
  info.pWaitDstStageMask = pending.wait_stages.data();
  info.commandBufferCount = static_cast<std::uint32_t>(buffers.size());
  info.pCommandBuffers = buffers.data();
  info.signalSemaphoreCount = static_cast<std::uint32_t>(signals.size());
  info.pSignalSemaphores = signals.data();
  VkResult result = vkQueueSubmit(queue, 1, &info, VK_NULL_HANDLE);

  // Whatever the result, the batch moves into the entry and pending is cleared, so the next write
  // starts a fresh batch.
  entry.recorded.insert(entry.recorded.end(), pools.begin(), pools.end());
  entry.chunks = std::move(pending.chunks);
  entry.keep = std::move(pending.keep);
  entry.keep.insert(entry.keep.end(), std::make_move_iterator(keep.begin()), std::make_move_iterator(keep.end()));
  pending = PendingBatch{};
  // The queue is drained and the entry goes to the front, which keeps in_flight sorted by serial.
  // The message is queued so that retire reports it outside queue_mutex. The caller gets 0.
  if (result != VK_SUCCESS) {
    refused_submissions.push_back("The GPU refused a submission (" + vk_result_name(result) + ")");
    vkQueueWaitIdle(queue);
    entry.serial = submitted_serial;  // released by the next retire
    in_flight.push_front(std::move(entry));
    return 0;
  }
  submitted_serial = serial;
  entry.serial = serial;
  in_flight.push_back(std::move(entry));
  return serial;
}

// Every entry at or below the timeline's value is moved off the front; in_flight is in serial
// order. They are released after queue_mutex is dropped. Queued refusal messages are reported even
// when the value could not be read.
void DeviceCore::retire() {
  std::uint64_t value = 0;
  bool counted = vkGetSemaphoreCounterValue(device, timeline, &value) == VK_SUCCESS;
  std::vector<InFlight> done;
  std::vector<std::string> refused;
  {
    std::lock_guard lock(queue_mutex);
    refused.swap(refused_submissions);
    while (counted && !in_flight.empty() && in_flight.front().serial <= value) {
      done.push_back(std::move(in_flight.front()));
      in_flight.pop_front();
    }
    if (value > completed_serial) completed_serial = value;
  }
  for (std::string& message : refused) report(ErrorType::Internal, std::move(message));
  if (!counted) return;
  std::vector<PooledCommands> pools;
  for (InFlight& entry : done) pools.insert(pools.end(), entry.recorded.begin(), entry.recorded.end());
  return_pools(std::move(pools));
  std::vector<StagingChunk> spare;
  {
    std::lock_guard lock(pool_mutex);
    for (InFlight& entry : done) {
      for (StagingChunk& chunk : entry.chunks) {
        chunk.used = 0;
        // Larger chunks, and standard ones beyond kept_staging_chunks, are destroyed once
        // pool_mutex is released.
        if (chunk.size == staging_chunk_size && free_chunks.size() < kept_staging_chunks) {
          free_chunks.push_back(chunk);
        } else {
          spare.push_back(chunk);
        }
      }
    }
  }
  for (StagingChunk& chunk : spare) {
    vkDestroyBuffer(device, chunk.buffer, nullptr);
    vkFreeMemory(device, chunk.memory, nullptr);
  }
  done.clear();  // the last holds of finished work: objects dropped meanwhile are released here
}

// The serial is clamped to what was submitted, so asking for a later one does not wait forever.
void DeviceCore::wait_for(std::uint64_t serial) {
  {
    std::lock_guard lock(queue_mutex);
    // Work still in the pending batch would never finish without a submission.
    if (serial > submitted_serial && pending.commands) submit_locked({}, {}, {});
    serial = std::min(serial, submitted_serial);
  }
  if (serial > completed_serial) {
    auto info = detail::vk_struct<VkSemaphoreWaitInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO);
    info.semaphoreCount = 1;
    info.pSemaphores = &timeline;
    info.pValues = &serial;
    vkWaitSemaphores(device, &info, UINT64_MAX);
  }
  retire();
}

// Waiting under queue_mutex keeps any new submission from starting during the wait; retire then
// releases all finished entries.
void DeviceCore::wait_idle() {
  {
    std::lock_guard lock(queue_mutex);
    vkQueueWaitIdle(queue);
  }
  retire();
}

// Pools are tried newest first. When all refuse, a new pool of fixed sizes is made and used.
// pool_out tells the caller which pool to free the set into, and the result is null when even a
// fresh pool cannot hold the layout.
VkDescriptorSet DeviceCore::allocate_set(VkDescriptorSetLayout layout, VkDescriptorPool& pool_out) {
  std::lock_guard lock(descriptor_mutex);
  auto info = detail::vk_struct<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
  info.descriptorSetCount = 1;
  info.pSetLayouts = &layout;
  VkDescriptorSet set = VK_NULL_HANDLE;
  for (auto it = descriptor_pools.rbegin(); it != descriptor_pools.rend(); ++it) {
    info.descriptorPool = *it;
    if (vkAllocateDescriptorSets(device, &info, &set) == VK_SUCCESS) {
      pool_out = *it;
      return set;
    }
  }
  VkDescriptorPoolSize sizes[] = {
      {VK_DESCRIPTOR_TYPE_SAMPLER, 512},        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, 1024},
      {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 256}, {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 256},
      {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 128}, {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, 64},
  };
  auto pool_info = detail::vk_struct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
  // Lets free_set return single sets to the pool.
  pool_info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
  pool_info.maxSets = 512;
  pool_info.poolSizeCount = static_cast<std::uint32_t>(std::size(sizes));
  pool_info.pPoolSizes = sizes;
  VkDescriptorPool pool = VK_NULL_HANDLE;
  if (vkCreateDescriptorPool(device, &pool_info, nullptr, &pool) != VK_SUCCESS) return VK_NULL_HANDLE;
  descriptor_pools.push_back(pool);
  info.descriptorPool = pool;
  if (vkAllocateDescriptorSets(device, &info, &set) != VK_SUCCESS) return VK_NULL_HANDLE;
  pool_out = pool;
  return set;
}

void DeviceCore::free_set(VkDescriptorPool pool, VkDescriptorSet set) {
  // The same lock as allocation is taken, since the pool is shared between the two calls.
  std::lock_guard lock(descriptor_mutex);
  vkFreeDescriptorSets(device, pool, 1, &set);
}

}  // namespace detail

// An invalid Device answers with defaults: an empty label and Limits{}. features() reports none in
// every case.
std::string_view Device::label() const { return device_ ? std::string_view(device_->core->label) : ""; }
Queue Device::queue() const { return detail::make_handle<Queue>(device_); }
Limits Device::limits() const { return device_ ? device_->core->limits : Limits{}; }
std::vector<Feature> Device::features() const { return {}; }

void Device::set_error_callback(std::function<void(const Error&)> callback) const {
  if (!device_) return;
  std::lock_guard lock(device_->core->error_mutex);
  device_->core->on_error = std::move(callback);
}

// UntilIdle waits for the serial submitted at the time of the call, and later submissions are not
// waited on. Otherwise only what has already finished is retired.
void Device::poll(PollWait wait) const {
  if (!device_) return;
  auto& core = *device_->core;
  if (wait == PollWait::UntilIdle) {
    std::uint64_t serial;
    {
      std::lock_guard lock(core.queue_mutex);
      serial = core.submitted_serial;
    }
    core.wait_for(serial);
  } else {
    core.retire();
  }
}

void Queue::wait_idle() const {
  if (device_) device_->core->wait_idle();
}

}  // namespace quillmere_platform::gpu

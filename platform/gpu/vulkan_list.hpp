#pragma once

// Inside of the GPU layer: the lists Vulkan gives in two calls, first their length
// and then their items.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <type_traits>
#include <vector>

namespace quillmere_platform::gpu::detail {

// Fills `items` with the whole list of `query(arguments..., &count, items)` and gives
// the query's result; on failure the list is empty. A list that grew between the two
// calls is asked for again, as Vulkan wants.
template <class Item, class Query, class... Arguments>
VkResult vk_list_into(std::vector<Item>& items, Query query, Arguments... arguments) {
  std::uint32_t count = 0;
  if constexpr (std::is_void_v<std::invoke_result_t<Query, Arguments..., std::uint32_t*, Item*>>) {
    query(arguments..., &count, nullptr);
    items.resize(count);
    query(arguments..., &count, items.data());
    items.resize(count);
    return VK_SUCCESS;
  } else {
    VkResult result = VK_SUCCESS;
    do {
      result = query(arguments..., &count, nullptr);
      if (result != VK_SUCCESS) break;
      items.resize(count);
      result = query(arguments..., &count, items.data());
    } while (result == VK_INCOMPLETE);
    items.resize(result == VK_SUCCESS ? count : 0);
    return result;
  }
}

// The whole list, or none when the query fails, as in
//   vk_list<VkExtensionProperties>(vkEnumerateDeviceExtensionProperties, physical, nullptr).
template <class Item, class Query, class... Arguments>
std::vector<Item> vk_list(Query query, Arguments... arguments) {
  std::vector<Item> items;
  vk_list_into(items, query, arguments...);
  return items;
}

}  // namespace quillmere_platform::gpu::detail

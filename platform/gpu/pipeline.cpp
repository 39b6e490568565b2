#include <algorithm>
#include <cstring>
#include <set>

#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu {
namespace detail {

ShaderModuleState::~ShaderModuleState() {
  for (VkShaderModule module : modules) vkDestroyShaderModule(core->device, module, nullptr);
}

RenderPipelineState::~RenderPipelineState() {
  if (pipeline) vkDestroyPipeline(core->device, pipeline, nullptr);
}

namespace {

constexpr std::uint32_t spirv_magic = 0x07230203;
constexpr std::uint32_t op_entry_point = 15;
constexpr std::uint32_t model_vertex = 0;
constexpr std::uint32_t model_fragment = 4;

std::vector<std::pair<std::uint32_t, std::string>> entry_points_of(const std::vector<std::uint32_t>& words) {
  std::vector<std::pair<std::uint32_t, std::string>> found;
  std::size_t i = 5;
  while (i < words.size()) {
    std::uint32_t count = words[i] >> 16, opcode = words[i] & 0xffff;
    if (count == 0 || i + count > words.size()) break;
    if (opcode == op_entry_point && count >= 4) {
      const char* text = reinterpret_cast<const char*>(&words[i + 3]);
      std::size_t max = (count - 3) * 4;
      found.emplace_back(words[i + 1], std::string(text, strnlen(text, max)));
    }
    i += count;
  }
  return found;
}

// The Vulkan module holding the entry point, or none.
VkShaderModule module_with(const ShaderModuleState& module, std::uint32_t model, const std::string& name) {
  for (const auto& entry : module.entry_points) {
    if (entry.model == model && entry.name == name) return entry.module;
  }
  return VK_NULL_HANDLE;
}

VkFormat vertex_format(VertexFormat format) {
  switch (format) {
    case VertexFormat::Uint8x2: return VK_FORMAT_R8G8_UINT;
    case VertexFormat::Uint8x4: return VK_FORMAT_R8G8B8A8_UINT;
    case VertexFormat::Sint8x2: return VK_FORMAT_R8G8_SINT;
    case VertexFormat::Sint8x4: return VK_FORMAT_R8G8B8A8_SINT;
    case VertexFormat::Unorm8x2: return VK_FORMAT_R8G8_UNORM;
    case VertexFormat::Unorm8x4: return VK_FORMAT_R8G8B8A8_UNORM;
    case VertexFormat::Snorm8x2: return VK_FORMAT_R8G8_SNORM;
    case VertexFormat::Snorm8x4: return VK_FORMAT_R8G8B8A8_SNORM;
    case VertexFormat::Uint16x2: return VK_FORMAT_R16G16_UINT;
    case VertexFormat::Uint16x4: return VK_FORMAT_R16G16B16A16_UINT;
    case VertexFormat::Sint16x2: return VK_FORMAT_R16G16_SINT;
    case VertexFormat::Sint16x4: return VK_FORMAT_R16G16B16A16_SINT;
    case VertexFormat::Unorm16x2: return VK_FORMAT_R16G16_UNORM;
    case VertexFormat::Unorm16x4: return VK_FORMAT_R16G16B16A16_UNORM;
    case VertexFormat::Snorm16x2: return VK_FORMAT_R16G16_SNORM;
    case VertexFormat::Snorm16x4: return VK_FORMAT_R16G16B16A16_SNORM;
    case VertexFormat::Float16x2: return VK_FORMAT_R16G16_SFLOAT;
    case VertexFormat::Float16x4: return VK_FORMAT_R16G16B16A16_SFLOAT;
    case VertexFormat::Float32: return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::Float32x2: return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x3: return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float32x4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::Uint32: return VK_FORMAT_R32_UINT;
    case VertexFormat::Uint32x2: return VK_FORMAT_R32G32_UINT;
    case VertexFormat::Uint32x3: return VK_FORMAT_R32G32B32_UINT;
    case VertexFormat::Uint32x4: return VK_FORMAT_R32G32B32A32_UINT;
    case VertexFormat::Sint32: return VK_FORMAT_R32_SINT;
    case VertexFormat::Sint32x2: return VK_FORMAT_R32G32_SINT;
    case VertexFormat::Sint32x3: return VK_FORMAT_R32G32B32_SINT;
    case VertexFormat::Sint32x4: return VK_FORMAT_R32G32B32A32_SINT;
  }
  return VK_FORMAT_UNDEFINED;
}

VkBlendFactor blend_factor(BlendFactor factor) {
  switch (factor) {
    case BlendFactor::Zero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::Src: return VK_BLEND_FACTOR_SRC_COLOR;
    case BlendFactor::OneMinusSrc: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::Dst: return VK_BLEND_FACTOR_DST_COLOR;
    case BlendFactor::OneMinusDst: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::SrcAlphaSaturated: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
    case BlendFactor::Constant: return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case BlendFactor::OneMinusConstant: return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
  }
  return VK_BLEND_FACTOR_ONE;
}

VkBlendOp blend_op(BlendOperation operation) {
  switch (operation) {
    case BlendOperation::Add: return VK_BLEND_OP_ADD;
    case BlendOperation::Subtract: return VK_BLEND_OP_SUBTRACT;
    case BlendOperation::ReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
    case BlendOperation::Min: return VK_BLEND_OP_MIN;
    case BlendOperation::Max: return VK_BLEND_OP_MAX;
  }
  return VK_BLEND_OP_ADD;
}

VkPrimitiveTopology topology(PrimitiveTopology t) {
  switch (t) {
    case PrimitiveTopology::PointList: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    case PrimitiveTopology::LineList: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    case PrimitiveTopology::LineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
    case PrimitiveTopology::TriangleList: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    case PrimitiveTopology::TriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
  }
  return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

}  // namespace
}  // namespace detail

bool ShaderModule::valid() const { return state_ && !state_->modules.empty(); }
std::string_view ShaderModule::label() const { return state_ ? std::string_view(state_->label) : ""; }

ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& d) const {
  auto& core = device_->core;
  auto state = std::make_shared<detail::ShaderModuleState>();
  state->core = core;
  state->label = d.label;
  std::string what = detail::quoted("Shader module", d.label);
  std::vector<VkShaderModule> made;
  auto refuse = [&](const std::string& why) {
    for (VkShaderModule module : made) vkDestroyShaderModule(core->device, module, nullptr);
    state->entry_points.clear();
    core->report(ErrorType::Validation, what + ": " + why);
    return detail::make_handle<ShaderModule>(state);
  };
  if (d.spirv.empty()) return refuse("it has no code");
  for (std::span<const std::byte> code : d.spirv) {
    if (code.size() < 20 || code.size() % 4 != 0) return refuse("the code is not SPIR-V");
    std::vector<std::uint32_t> words(code.size() / 4);
    std::memcpy(words.data(), code.data(), code.size());
    if (words[0] != detail::spirv_magic) return refuse("the code is not SPIR-V");
    auto info = detail::vk_struct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    info.codeSize = code.size();
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    if (vkCreateShaderModule(core->device, &info, nullptr, &module) != VK_SUCCESS) {
      return refuse("Vulkan refused the code");
    }
    made.push_back(module);
    for (auto& [model, name] : detail::entry_points_of(words)) state->entry_points.push_back({model, name, module});
    core->name_object(VK_OBJECT_TYPE_SHADER_MODULE, reinterpret_cast<std::uint64_t>(module), d.label);
  }
  state->modules = std::move(made);
  return detail::make_handle<ShaderModule>(state);
}

bool RenderPipeline::valid() const { return state_ && state_->pipeline; }
std::string_view RenderPipeline::label() const { return state_ ? std::string_view(state_->label) : ""; }

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
  auto& core = device_->core;
  auto state = std::make_shared<detail::RenderPipelineState>();
  state->core = core;
  state->label = d.label;
  std::string what = detail::quoted("Render pipeline", d.label);
  auto refuse = [&](std::string why) {
    core->report(ErrorType::Validation, what + ": " + why);
    return detail::make_handle<RenderPipeline>(state);
  };
  if (!d.layout.valid()) return refuse("its layout is not valid (this layer has no automatic layouts)");
  state->layout = detail::state_of(d.layout);
  if (!d.vertex.module.valid()) return refuse("the vertex shader module is not valid");
  VkShaderModule vertex_module =
      detail::module_with(*detail::state_of(d.vertex.module), detail::model_vertex, d.vertex.entry_point);
  if (!vertex_module) {
    return refuse("the vertex shader has no entry point '" + d.vertex.entry_point + "'");
  }
  if (d.multisample.count != 1 || d.multisample.alpha_to_coverage_enabled) {
    return refuse("only single-sampled rendering is offered");
  }
  bool strip =
      d.primitive.topology == PrimitiveTopology::LineStrip || d.primitive.topology == PrimitiveTopology::TriangleStrip;
  if (d.primitive.strip_index_format && !strip) return refuse("a strip index format needs a strip topology");

  const Limits& limits = core->limits;
  if (d.vertex.buffers.size() > limits.max_vertex_buffers) return refuse("too many vertex buffers");
  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
  std::set<std::uint32_t> locations;
  for (std::uint32_t slot = 0; slot < d.vertex.buffers.size(); ++slot) {
    const VertexBufferLayout& buffer = d.vertex.buffers[slot];
    if (buffer.array_stride > limits.max_vertex_buffer_array_stride || buffer.array_stride % 4 != 0) {
      return refuse("vertex buffer " + std::to_string(slot) + " has an invalid stride");
    }
    state->vertex_strides.push_back(buffer.array_stride);
    state->vertex_steps.push_back(buffer.step_mode);
    if (buffer.attributes.empty()) continue;
    bindings.push_back(
        {slot, static_cast<std::uint32_t>(buffer.array_stride),
         buffer.step_mode == VertexStepMode::Vertex ? VK_VERTEX_INPUT_RATE_VERTEX : VK_VERTEX_INPUT_RATE_INSTANCE});
    for (const VertexAttribute& attribute : buffer.attributes) {
      std::uint32_t size = vertex_format_size(attribute.format);
      if (attribute.offset % std::min(4u, size) != 0 ||
          (buffer.array_stride > 0 && !detail::range_inside(attribute.offset, size, buffer.array_stride)) ||
          attribute.shader_location >= limits.max_vertex_attributes ||
          !locations.insert(attribute.shader_location).second) {
        return refuse("vertex attribute at location " + std::to_string(attribute.shader_location) + " is invalid");
      }
      attributes.push_back({attribute.shader_location, slot, detail::vertex_format(attribute.format),
                            static_cast<std::uint32_t>(attribute.offset)});
    }
  }

  std::vector<VkFormat> formats;
  std::vector<VkPipelineColorBlendAttachmentState> blends;
  VkShaderModule fragment_module = VK_NULL_HANDLE;
  if (d.fragment) {
    if (!d.fragment->module.valid()) return refuse("the fragment shader module is not valid");
    fragment_module =
        detail::module_with(*detail::state_of(d.fragment->module), detail::model_fragment, d.fragment->entry_point);
    if (!fragment_module) {
      return refuse("the fragment shader has no entry point '" + d.fragment->entry_point + "'");
    }
    if (d.fragment->targets.size() > limits.max_color_attachments) return refuse("too many colour targets");
    for (const ColorTargetState& target : d.fragment->targets) {
      VkFormat format = detail::to_vk_format(target.format);
      VkFormatProperties properties{};
      if (format != VK_FORMAT_UNDEFINED) vkGetPhysicalDeviceFormatProperties(core->physical, format, &properties);
      if (!(properties.optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)) {
        return refuse(std::string("the format ") + std::string(format_name(target.format)) + " is not renderable");
      }
      if (target.blend && !(properties.optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT)) {
        return refuse(std::string("the format ") + std::string(format_name(target.format)) + " cannot blend");
      }
      if (target.write_mask > ColorWrite::All) return refuse("invalid write mask");
      formats.push_back(format);
      state->target_formats.push_back(target.format);
      VkPipelineColorBlendAttachmentState blend{};
      blend.colorWriteMask = target.write_mask;  // the same bits in the same order
      if (target.blend) {
        blend.blendEnable = VK_TRUE;
        blend.srcColorBlendFactor = detail::blend_factor(target.blend->color.src_factor);
        blend.dstColorBlendFactor = detail::blend_factor(target.blend->color.dst_factor);
        blend.colorBlendOp = detail::blend_op(target.blend->color.operation);
        blend.srcAlphaBlendFactor = detail::blend_factor(target.blend->alpha.src_factor);
        blend.dstAlphaBlendFactor = detail::blend_factor(target.blend->alpha.dst_factor);
        blend.alphaBlendOp = detail::blend_op(target.blend->alpha.operation);
      }
      blends.push_back(blend);
    }
  }

  VkPipelineShaderStageCreateInfo stages[2]{};
  stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
  stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
  stages[0].module = vertex_module;
  stages[0].pName = d.vertex.entry_point.c_str();
  std::uint32_t stage_count = 1;
  if (d.fragment) {
    stages[1].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fragment_module;
    stages[1].pName = d.fragment->entry_point.c_str();
    stage_count = 2;
  }
  auto vertex_input = detail::vk_struct<VkPipelineVertexInputStateCreateInfo>(
      VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
  vertex_input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
  vertex_input.pVertexBindingDescriptions = bindings.data();
  vertex_input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
  vertex_input.pVertexAttributeDescriptions = attributes.data();
  auto assembly = detail::vk_struct<VkPipelineInputAssemblyStateCreateInfo>(
      VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
  assembly.topology = detail::topology(d.primitive.topology);
  assembly.primitiveRestartEnable = d.primitive.strip_index_format.has_value();
  auto viewport =
      detail::vk_struct<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
  viewport.viewportCount = 1;
  viewport.scissorCount = 1;
  auto raster = detail::vk_struct<VkPipelineRasterizationStateCreateInfo>(
      VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
  raster.polygonMode = VK_POLYGON_MODE_FILL;
  raster.cullMode = d.primitive.cull_mode == CullMode::None    ? VK_CULL_MODE_NONE
                    : d.primitive.cull_mode == CullMode::Front ? VK_CULL_MODE_FRONT_BIT
                                                               : VK_CULL_MODE_BACK_BIT;
  raster.frontFace =
      d.primitive.front_face == FrontFace::Ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  raster.lineWidth = 1.0f;
  auto multisample =
      detail::vk_struct<VkPipelineMultisampleStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
  multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
  VkSampleMask mask = d.multisample.mask;
  multisample.pSampleMask = &mask;
  auto blend =
      detail::vk_struct<VkPipelineColorBlendStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
  blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
  blend.pAttachments = blends.data();
  VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                     VK_DYNAMIC_STATE_BLEND_CONSTANTS};
  auto dynamic =
      detail::vk_struct<VkPipelineDynamicStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
  dynamic.dynamicStateCount = 3;
  dynamic.pDynamicStates = dynamic_states;
  auto rendering = detail::vk_struct<VkPipelineRenderingCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO);
  rendering.colorAttachmentCount = static_cast<std::uint32_t>(formats.size());
  rendering.pColorAttachmentFormats = formats.data();

  auto info = detail::vk_struct<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
  info.pNext = &rendering;
  info.stageCount = stage_count;
  info.pStages = stages;
  info.pVertexInputState = &vertex_input;
  info.pInputAssemblyState = &assembly;
  info.pViewportState = &viewport;
  info.pRasterizationState = &raster;
  info.pMultisampleState = &multisample;
  info.pColorBlendState = &blend;
  info.pDynamicState = &dynamic;
  info.layout = state->layout->layout;
  if (!d.fragment) raster.rasterizerDiscardEnable = VK_TRUE;
  VkResult result = vkCreateGraphicsPipelines(core->device, VK_NULL_HANDLE, 1, &info, nullptr, &state->pipeline);
  if (result != VK_SUCCESS) {
    state->pipeline = VK_NULL_HANDLE;
    core->report(ErrorType::Internal, what + ": Vulkan refused it (" + detail::vk_result_name(result) + ")");
    return detail::make_handle<RenderPipeline>(state);
  }
  core->name_object(VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<std::uint64_t>(state->pipeline), d.label);
  return detail::make_handle<RenderPipeline>(state);
}

}  // namespace quillmere_platform::gpu

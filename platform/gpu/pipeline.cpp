/*
 * Turns descriptors into Vulkan shader modules and graphics pipelines. Shader creation checks each
 * SPIR-V blob's size and leading word, copies it into 32-bit words, makes one Vulkan module per
 * blob and records every entry point found by scanning those words. Pipeline creation later uses
 * that record to find the module holding a named vertex or fragment entry point. Pipeline creation
 * first runs a chain of checks that return the message of the first problem found, then stores
 * strides, step modes and target formats in the pipeline state. It then builds the linked Vulkan
 * create-info structures in PipelineStructures and calls vkCreateGraphicsPipelines, with viewport,
 * scissor and blend constants left dynamic. Both creators report through Creation, which either
 * refuses, fails or hands back the new handle.
 */
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/gpu/creation.hpp"
#include "platform/gpu/vulkan_objects.hpp"

namespace quillmere_platform::gpu {
namespace detail {

// Only handles stored in `modules` are destroyed here. Creation stores that list only after every
// blob succeeded and destroys partial results itself, so no module is destroyed twice.
ShaderModuleState::~ShaderModuleState() {
  for (VkShaderModule module : modules) vkDestroyShaderModule(core->device, module, nullptr);
}

// The handle stays null when creation was refused or failed, hence the test.
RenderPipelineState::~RenderPipelineState() {
  if (pipeline) vkDestroyPipeline(core->device, pipeline, nullptr);
}

namespace {

// These are compared against words laid out as SPIR-V: the header's first word, an instruction's
// opcode, and the execution-model operand of an entry point.
constexpr std::uint32_t spirv_magic = 0x07230203;
constexpr std::uint32_t op_entry_point = 15;
constexpr std::uint32_t model_vertex = 0;
constexpr std::uint32_t model_fragment = 4;

// Walks the instruction stream after the five-word header. Each instruction's first word packs its
// word count in the high 16 bits and its opcode in the low 16, so 0x0004000F gives count 4, opcode
// 15. A zero count or an instruction running past the end stops the walk, and the pairs found so
// far are returned. The pairs are the execution model and the name, which starts at the fourth
// word.
std::vector<std::pair<std::uint32_t, std::string>> entry_points_of(const std::vector<std::uint32_t>& words) {
  std::vector<std::pair<std::uint32_t, std::string>> found;
  std::size_t i = 5;
  while (i < words.size()) {
    std::uint32_t count = words[i] >> 16, opcode = words[i] & 0xffff;
    if (count == 0 || i + count > words.size()) break;
    if (opcode == op_entry_point && count >= 4) {
      const char* text = reinterpret_cast<const char*>(&words[i + 3]);
      // The name can only occupy the rest of the instruction: count 5 leaves (5 - 3) * 4 = 8
      // bytes. strnlen bounds the read there, so a name with no terminator still stops inside the
      // instruction.
      std::size_t max = (count - 3) * 4;
      found.emplace_back(words[i + 1], std::string(text, strnlen(text, max)));
    }
    i += count;
  }
  return found;
}

// The Vulkan module holding the entry point, or none.
VkShaderModule module_with(const ShaderModuleState& module, std::uint32_t model, const std::string& name) {
  // If several blobs hold the same model and name, the first recorded one wins.
  for (const auto& entry : module.entry_points) {
    if (entry.model == model && entry.name == name) return entry.module;
  }
  return VK_NULL_HANDLE;
}

// One-to-one mapping. A value outside the enumeration yields VK_FORMAT_UNDEFINED.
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

// Colour factors map to their colour Vulkan counterparts, so Src is SRC_COLOR. A value outside the
// enumeration falls back to ONE.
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

// A value outside the enumeration falls back to a triangle list.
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

// ---------------------------------------------------------------- checks

Refusal check_code(std::span<const std::byte> code) {
  // Fewer than 20 bytes cannot hold the five-word header, and the code is read as whole 4-byte
  // words.
  if (code.size() < 20 || code.size() % 4 != 0) return "the code is not SPIR-V";
  std::uint32_t magic = 0;
  // Copying avoids a misaligned 32-bit read, since the byte span carries no alignment guarantee.
  std::memcpy(&magic, code.data(), sizeof magic);
  if (magic != spirv_magic) return "the code is not SPIR-V";
  return std::nullopt;
}

// At least one blob is needed. The first blob that fails decides the message.
Refusal validate(const ShaderModuleDescriptor& d) {
  if (d.spirv.empty()) return "it has no code";
  for (std::span<const std::byte> code : d.spirv) {
    if (auto why = check_code(code)) return why;
  }
  return std::nullopt;
}

// `stage` names the stage in messages: "vertex" or "fragment".
Refusal check_stage(std::string_view stage, const ShaderModule& module, std::uint32_t model,
                    const std::string& entry_point) {
  // Yields messages such as "the fragment shader has no entry point 'main'".
  std::string shader = "the " + std::string(stage) + " shader";
  if (!module.valid()) return shader + " module is not valid";
  // state_of is only reached after valid() passed, so the lookup has a state to search.
  if (!module_with(*state_of(module), model, entry_point)) return shader + " has no entry point '" + entry_point + "'";
  return std::nullopt;
}

Refusal check_multisample(const MultisampleState& multisample) {
  // Only one sample without alpha-to-coverage passes, which matches fill_multisample fixing the
  // sample count at one.
  if (multisample.count != 1 || multisample.alpha_to_coverage_enabled) {
    return "only single-sampled rendering is offered";
  }
  return std::nullopt;
}

Refusal check_primitive(const PrimitiveState& primitive) {
  bool strip =
      primitive.topology == PrimitiveTopology::LineStrip || primitive.topology == PrimitiveTopology::TriangleStrip;
  // The strip index format later turns on primitive restart, which only strip topologies take
  // here.
  if (primitive.strip_index_format && !strip) return "a strip index format needs a strip topology";
  return std::nullopt;
}

// `locations` gathers the shader locations of every buffer, none of which may come twice.
bool attribute_fits(const VertexAttribute& attribute, const VertexBufferLayout& buffer, const Limits& limits,
                    std::set<std::uint32_t>& locations) {
  // Offsets must be multiples of min(4, size): a size of 2 demands an even offset, and any size of
  // 4 or more demands a multiple of 4. A zero stride skips the range test. The location must be
  // under the limit and unused by every earlier attribute of every buffer; insertion into
  // `locations` runs last, only when the other tests hold.
  std::uint32_t size = vertex_format_size(attribute.format);
  return attribute.offset % std::min(4u, size) == 0 &&
         (buffer.array_stride == 0 || range_inside(attribute.offset, size, buffer.array_stride)) &&
         attribute.shader_location < limits.max_vertex_attributes && locations.insert(attribute.shader_location).second;
}

// The buffer count, each stride (at most the limit and a multiple of 4) and each attribute are
// checked in that order. The messages name the buffer slot or the attribute location that failed.
Refusal check_vertex_buffers(const std::vector<VertexBufferLayout>& buffers, const Limits& limits) {
  if (buffers.size() > limits.max_vertex_buffers) return "too many vertex buffers";
  std::set<std::uint32_t> locations;
  for (std::size_t slot = 0; slot < buffers.size(); ++slot) {
    const VertexBufferLayout& buffer = buffers[slot];
    if (buffer.array_stride > limits.max_vertex_buffer_array_stride || buffer.array_stride % 4 != 0) {
      return "vertex buffer " + std::to_string(slot) + " has an invalid stride";
    }
    for (const VertexAttribute& attribute : buffer.attributes) {
      if (!attribute_fits(attribute, buffer, limits, locations)) {
        return "vertex attribute at location " + std::to_string(attribute.shader_location) + " is invalid";
      }
    }
  }
  return std::nullopt;
}

// An undefined format skips the query and leaves the properties zeroed, so it is reported as not
// renderable. Blending additionally needs the blend feature bit for optimal tiling.
Refusal check_color_target(const ColorTargetState& target, VkPhysicalDevice physical) {
  VkFormat format = to_vk_format(target.format);
  VkFormatProperties properties{};
  if (format != VK_FORMAT_UNDEFINED) vkGetPhysicalDeviceFormatProperties(physical, format, &properties);
  std::string format_text = "the format " + std::string(format_name(target.format));
  if (!(properties.optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT)) {
    return format_text + " is not renderable";
  }
  if (target.blend && !(properties.optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BLEND_BIT)) {
    return format_text + " cannot blend";
  }
  if (target.write_mask > ColorWrite::All) return "invalid write mask";
  return std::nullopt;
}

Refusal check_fragment(const FragmentState& fragment, const DeviceCore& core) {
  if (auto why = check_stage("fragment", fragment.module, model_fragment, fragment.entry_point)) return why;
  // The target count is checked before any per-target format query.
  if (fragment.targets.size() > core.limits.max_color_attachments) return "too many colour targets";
  for (const ColorTargetState& target : fragment.targets) {
    if (auto why = check_color_target(target, core.physical)) return why;
  }
  return std::nullopt;
}

// Checks run in a fixed order (layout, vertex stage, multisample, primitive, vertex buffers, then
// the optional fragment stage), and the first message found is returned. With no fragment stage
// the pipeline passes after the vertex buffers.
Refusal validate(const RenderPipelineDescriptor& d, const DeviceCore& core) {
  if (!d.layout.valid()) return "its layout is not valid (this layer has no automatic layouts)";
  if (auto why = check_stage("vertex", d.vertex.module, model_vertex, d.vertex.entry_point)) return why;
  if (auto why = check_multisample(d.multisample)) return why;
  if (auto why = check_primitive(d.primitive)) return why;
  if (auto why = check_vertex_buffers(d.vertex.buffers, core.limits)) return why;
  if (d.fragment) return check_fragment(*d.fragment, core);
  return std::nullopt;
}

// ---------------------------------------------------------------- filling

constexpr VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                             VK_DYNAMIC_STATE_BLEND_CONSTANTS};

// Without blend state, blendEnable and every factor stay zero from the value initialisation, and
// only the write mask is set.
VkPipelineColorBlendAttachmentState blend_attachment(const ColorTargetState& target) {
  VkPipelineColorBlendAttachmentState blend{};
  blend.colorWriteMask = target.write_mask;  // the same bits in the same order
  if (target.blend) {
    blend.blendEnable = VK_TRUE;
    blend.srcColorBlendFactor = blend_factor(target.blend->color.src_factor);
    blend.dstColorBlendFactor = blend_factor(target.blend->color.dst_factor);
    blend.colorBlendOp = blend_op(target.blend->color.operation);
    blend.srcAlphaBlendFactor = blend_factor(target.blend->alpha.src_factor);
    blend.dstAlphaBlendFactor = blend_factor(target.blend->alpha.dst_factor);
    blend.alphaBlendOp = blend_op(target.blend->alpha.operation);
  }
  return blend;
}

// A value outside the enumeration culls nothing.
VkCullModeFlags cull_mode(CullMode mode) {
  switch (mode) {
    case CullMode::None: return VK_CULL_MODE_NONE;
    case CullMode::Front: return VK_CULL_MODE_FRONT_BIT;
    case CullMode::Back: return VK_CULL_MODE_BACK_BIT;
  }
  return VK_CULL_MODE_NONE;
}

// The Vulkan structures of a checked pipeline, filled from its descriptor, which
// must outlive them. `info()` points into the others, so they stay where they are.
class PipelineStructures {
 public:
  // fill_info runs last because it takes the addresses of the structures filled before it. Without
  // a fragment stage, blend_ and rendering_ keep zero attachments.
  PipelineStructures(const RenderPipelineDescriptor& d, VkPipelineLayout layout) {
    fill_stages(d);
    fill_vertex_input(d.vertex);
    fill_primitive(d.primitive, d.fragment.has_value());
    fill_multisample(d.multisample);
    if (d.fragment) fill_targets(*d.fragment);
    fill_info(layout);
  }
  // info_ holds pointers into this object's own members, so a copy would point back at the
  // original.
  PipelineStructures(const PipelineStructures&) = delete;
  PipelineStructures& operator=(const PipelineStructures&) = delete;

  const VkGraphicsPipelineCreateInfo& info() const { return info_; }

 private:
  void fill_stages(const RenderPipelineDescriptor& d) {
    add_stage(VK_SHADER_STAGE_VERTEX_BIT, d.vertex.module, model_vertex, d.vertex.entry_point);
    if (d.fragment) {
      add_stage(VK_SHADER_STAGE_FRAGMENT_BIT, d.fragment->module, model_fragment, d.fragment->entry_point);
    }
  }

  void add_stage(VkShaderStageFlagBits stage, const ShaderModule& module, std::uint32_t model,
                 const std::string& entry_point) {
    // stages_ has two slots, and at most two calls happen: vertex, then fragment when present.
    auto& info = stages_[stage_count_++];
    info = vk_struct<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    info.stage = stage;
    // This is the same lookup validation already passed, so it finds the same module, not a null
    // handle.
    info.module = module_with(*state_of(module), model, entry_point);
    // The name points into the descriptor's string, one reason the descriptor must outlive these
    // structures.
    info.pName = entry_point.c_str();
  }

  void fill_vertex_input(const VertexState& vertex) {
    // A buffer without attributes gets no binding, but bindings keep their slot index as the
    // binding number: with slot 0 empty and slot 1 used, the single binding is numbered 1.
    for (std::uint32_t slot = 0; slot < vertex.buffers.size(); ++slot) {
      const VertexBufferLayout& buffer = vertex.buffers[slot];
      if (buffer.attributes.empty()) continue;
      bindings_.push_back(
          {slot, static_cast<std::uint32_t>(buffer.array_stride),
           buffer.step_mode == VertexStepMode::Vertex ? VK_VERTEX_INPUT_RATE_VERTEX : VK_VERTEX_INPUT_RATE_INSTANCE});
      for (const VertexAttribute& attribute : buffer.attributes) {
        attributes_.push_back({attribute.shader_location, slot, vertex_format(attribute.format),
                               static_cast<std::uint32_t>(attribute.offset)});
      }
    }
    // Pointers are taken only after all push_backs, since growing a vector can move its storage.
    vertex_input_.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings_.size());
    vertex_input_.pVertexBindingDescriptions = bindings_.data();
    vertex_input_.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes_.size());
    vertex_input_.pVertexAttributeDescriptions = attributes_.data();
  }

  // Without a fragment stage nothing is rasterised.
  void fill_primitive(const PrimitiveState& primitive, bool rasterised) {
    assembly_.topology = topology(primitive.topology);
    // Restart is on exactly when a strip index format was given.
    assembly_.primitiveRestartEnable = primitive.strip_index_format.has_value();
    raster_.polygonMode = VK_POLYGON_MODE_FILL;
    raster_.cullMode = cull_mode(primitive.cull_mode);
    raster_.frontFace =
        primitive.front_face == FrontFace::Ccw ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
    raster_.lineWidth = 1.0f;
    // Discarding rasterisation is how a pipeline with no fragment stage draws nothing.
    raster_.rasterizerDiscardEnable = rasterised ? VK_FALSE : VK_TRUE;
  }

  void fill_multisample(const MultisampleState& multisample) {
    multisample_.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    // The mask is copied into a member so pSampleMask points at storage that lives as long as
    // info_; one word covers the single sample.
    sample_mask_ = multisample.mask;
    multisample_.pSampleMask = &sample_mask_;
  }

  void fill_targets(const FragmentState& fragment) {
    for (const ColorTargetState& target : fragment.targets) {
      // formats_ and blends_ grow together, one entry per target in target order, so entry i of
      // each describes target i.
      formats_.push_back(to_vk_format(target.format));
      blends_.push_back(blend_attachment(target));
    }
    blend_.attachmentCount = static_cast<std::uint32_t>(blends_.size());
    blend_.pAttachments = blends_.data();
    rendering_.colorAttachmentCount = static_cast<std::uint32_t>(formats_.size());
    rendering_.pColorAttachmentFormats = formats_.data();
  }

  void fill_info(VkPipelineLayout layout) {
    // Counts without arrays: viewport and scissor are among the dynamic states, so their values
    // are not fixed in the pipeline.
    viewport_.viewportCount = 1;
    viewport_.scissorCount = 1;
    dynamic_.dynamicStateCount = static_cast<std::uint32_t>(std::size(dynamic_states));
    dynamic_.pDynamicStates = dynamic_states;
    // The rendering structure carries the colour formats in place of a render pass, which stays
    // null.
    info_.pNext = &rendering_;
    info_.stageCount = stage_count_;
    info_.pStages = stages_;
    info_.pVertexInputState = &vertex_input_;
    info_.pInputAssemblyState = &assembly_;
    info_.pViewportState = &viewport_;
    info_.pRasterizationState = &raster_;
    info_.pMultisampleState = &multisample_;
    info_.pColorBlendState = &blend_;
    info_.pDynamicState = &dynamic_;
    info_.layout = layout;
  }

  // Two slots fit the vertex stage and the optional fragment stage.
  VkPipelineShaderStageCreateInfo stages_[2]{};
  std::uint32_t stage_count_ = 0;
  std::vector<VkVertexInputBindingDescription> bindings_;
  std::vector<VkVertexInputAttributeDescription> attributes_;
  VkPipelineVertexInputStateCreateInfo vertex_input_ =
      vk_struct<VkPipelineVertexInputStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
  VkPipelineInputAssemblyStateCreateInfo assembly_ =
      vk_struct<VkPipelineInputAssemblyStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
  VkPipelineViewportStateCreateInfo viewport_ =
      vk_struct<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
  VkPipelineRasterizationStateCreateInfo raster_ =
      vk_struct<VkPipelineRasterizationStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
  VkPipelineMultisampleStateCreateInfo multisample_ =
      vk_struct<VkPipelineMultisampleStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
  // Starts with every bit set; fill_multisample overwrites it with the descriptor's mask.
  VkSampleMask sample_mask_ = ~0u;
  std::vector<VkFormat> formats_;
  std::vector<VkPipelineColorBlendAttachmentState> blends_;
  VkPipelineColorBlendStateCreateInfo blend_ =
      vk_struct<VkPipelineColorBlendStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
  VkPipelineDynamicStateCreateInfo dynamic_ =
      vk_struct<VkPipelineDynamicStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
  VkPipelineRenderingCreateInfo rendering_ =
      vk_struct<VkPipelineRenderingCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO);
  VkGraphicsPipelineCreateInfo info_ =
      vk_struct<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
};

}  // namespace
}  // namespace detail

using detail::quoted;

// A refused creation never stores modules, so it reports not valid.
bool ShaderModule::valid() const { return state_ && !state_->modules.empty(); }
std::string_view ShaderModule::label() const { return state_ ? std::string_view(state_->label) : ""; }

ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& d) const {
  detail::Creation<ShaderModule, detail::ShaderModuleState> creation(device_->core, quoted("Shader module", d.label),
                                                                     d.label);
  detail::DeviceCore& core = creation.core();
  detail::ShaderModuleState& state = *creation.state;
  if (auto why = detail::validate(d)) return creation.refuse(*why);
  // Handles are gathered here and moved into the state only once every blob has succeeded.
  std::vector<VkShaderModule> made;
  for (std::span<const std::byte> code : d.spirv) {
    // A word-aligned copy serves both pCode and entry_points_of; validation already made the size
    // a multiple of 4.
    std::vector<std::uint32_t> words(code.size() / 4);
    std::memcpy(words.data(), code.data(), code.size());
    auto info = detail::vk_struct<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    info.codeSize = code.size();
    info.pCode = words.data();
    VkShaderModule module = VK_NULL_HANDLE;
    // On failure, every earlier module is destroyed and their entry points dropped, so the state
    // keeps no handle to a destroyed module.
    if (vkCreateShaderModule(core.device, &info, nullptr, &module) != VK_SUCCESS) {
      for (VkShaderModule earlier : made) vkDestroyShaderModule(core.device, earlier, nullptr);
      state.entry_points.clear();
      return creation.refuse("Vulkan refused the code");
    }
    made.push_back(module);
    // Each entry point records the module built from its own blob, which is what module_with
    // returns later.
    for (auto& [model, name] : detail::entry_points_of(words)) state.entry_points.push_back({model, name, module});
    creation.name(VK_OBJECT_TYPE_SHADER_MODULE, module);
  }
  state.modules = std::move(made);
  return creation.handle();
}

bool RenderPipeline::valid() const { return state_ && state_->pipeline; }
std::string_view RenderPipeline::label() const { return state_ ? std::string_view(state_->label) : ""; }

RenderPipeline Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
  detail::Creation<RenderPipeline, detail::RenderPipelineState> creation(device_->core,
                                                                         quoted("Render pipeline", d.label), d.label);
  detail::DeviceCore& core = creation.core();
  detail::RenderPipelineState& state = *creation.state;
  if (auto why = detail::validate(d, core)) return creation.refuse(*why);
  // The pipeline state keeps the layout's state and reads its Vulkan layout just below.
  state.layout = detail::state_of(d.layout);
  // One stride and step mode per slot, including buffers without attributes, so indices match the
  // descriptor's slots.
  for (const VertexBufferLayout& buffer : d.vertex.buffers) {
    state.vertex_strides.push_back(buffer.array_stride);
    state.vertex_steps.push_back(buffer.step_mode);
  }
  if (d.fragment) {
    for (const ColorTargetState& target : d.fragment->targets) state.target_formats.push_back(target.format);
  }

  // The structures live on the stack through the create call, and the descriptor `d` outlives them
  // as the caller's argument.
  detail::PipelineStructures structures(d, state.layout->layout);
  VkPipeline pipeline = VK_NULL_HANDLE;
  VkResult result = vkCreateGraphicsPipelines(core.device, VK_NULL_HANDLE, 1, &structures.info(), nullptr, &pipeline);
  if (result != VK_SUCCESS) {
    // Descriptor problems are refused before this point, while a driver rejection is reported as
    // an internal failure naming the Vulkan result.
    return creation.fail(ErrorType::Internal, "Vulkan refused it (" + detail::vk_result_name(result) + ")");
  }
  state.pipeline = pipeline;
  return creation.made(VK_OBJECT_TYPE_PIPELINE, pipeline);
}

}  // namespace quillmere_platform::gpu

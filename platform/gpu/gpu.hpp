#pragma once

// A GPU interface of the WebGPU kind, carried out on Vulkan 1.3.
//
// Objects are handles: copying one shares the object, and the object lives while a
// handle, a bind group, a view or a submitted command buffer still needs it. So a
// texture dropped while a submitted frame still samples it is released only once
// the GPU has finished that frame.
//
// Mistakes in descriptors and commands (sizes beyond the limits, missing usages,
// a draw without its bind groups, ...) are reported as validation errors to the
// device's error callback, the way WebGPU reports them: the call gives an invalid
// object that draws nothing and the program goes on. Only the requests for an
// adapter, a surface and a device, and the configuration of a surface, give
// their failure as a result.
//
// Threads: the device, its queue and every object may be used from any thread.
// Queue submission, presentation and every wait for the GPU go through one lock,
// since the Vulkan queue may only be driven by one thread at a time.
//
// Not offered (what the clock does not draw with): WGSL (shader modules take
// SPIR-V), compute, depth and stencil, multisampling, 1D, 3D and cube textures,
// storage textures, block-compressed formats and every optional feature, queries,
// render bundles, indirect draws, buffer-to-texture and texture-to-texture copies,
// automatic pipeline layouts, error scopes, surfaces other than X11 windows.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/gpu/format.hpp"
#include "platform/gpu/xlib_window_handle.hpp"

namespace quillmere_platform::gpu {

namespace detail {
struct InstanceCore;
struct DeviceHandleState;
struct BufferState;
struct TextureState;
struct TextureViewState;
struct SamplerState;
struct BindGroupLayoutState;
struct BindGroupState;
struct PipelineLayoutState;
struct ShaderModuleState;
struct RenderPipelineState;
struct EncoderState;
struct CommandBufferState;
struct SurfaceState;
struct SwapchainState;
struct AdapterState;
struct SurfaceFrame;
// Makes handles from their state and reads it back, for the carrying-out files
// only (vulkan_objects.hpp): users of this header see neither.
struct HandleAccess;
}  // namespace detail

// ---------------------------------------------------------------- errors

enum class ErrorType { Validation, OutOfMemory, Internal };

struct Error {
  ErrorType type = ErrorType::Internal;
  std::string message;
};

// ---------------------------------------------------------------- plain values

struct Extent3d {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  std::uint32_t depth_or_array_layers = 1;
  bool operator==(const Extent3d&) const = default;
};

struct Origin3d {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t z = 0;
};

struct Color {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
  double a = 0.0;
};

struct BufferUsage {
  enum : std::uint32_t {
    MapRead = 1u << 0,
    MapWrite = 1u << 1,
    CopySrc = 1u << 2,
    CopyDst = 1u << 3,
    Index = 1u << 4,
    Vertex = 1u << 5,
    Uniform = 1u << 6,
    Storage = 1u << 7,
    Indirect = 1u << 8,
  };
};

struct TextureUsage {
  enum : std::uint32_t {
    CopySrc = 1u << 0,
    CopyDst = 1u << 1,
    TextureBinding = 1u << 2,
    StorageBinding = 1u << 3,
    RenderAttachment = 1u << 4,
  };
};

struct ShaderStage {
  enum : std::uint32_t { Vertex = 1u << 0, Fragment = 1u << 1, Compute = 1u << 2 };
};

struct ColorWrite {
  enum : std::uint32_t { Red = 1u << 0, Green = 1u << 1, Blue = 1u << 2, Alpha = 1u << 3, All = 15u };
};

enum class Backend { Vulkan };
enum class DeviceType { Other, IntegratedGpu, DiscreteGpu, VirtualGpu, Cpu };
enum class PowerPreference { None, LowPower, HighPerformance };

// "Vulkan"
std::string_view backend_name(Backend backend);
// "Other", "IntegratedGpu", "DiscreteGpu", "VirtualGpu", "Cpu": Vulkan's device types.
std::string_view device_type_name(DeviceType type);

// The optional features of WebGPU. This layer offers none of them.
enum class Feature {
  DepthClipControl,
  Depth32FloatStencil8,
  TextureCompressionBc,
  TextureCompressionEtc2,
  TextureCompressionAstc,
  TimestampQuery,
  IndirectFirstInstance,
  ShaderF16,
  Rg11b10UfloatRenderable,
  Bgra8UnormStorage,
  Float32Filterable,
};
std::string_view feature_name(Feature feature);

// The limits of a device; `defaults()` are WebGPU's default limits.
struct Limits {
  std::uint32_t max_texture_dimension_1d = 8192;
  std::uint32_t max_texture_dimension_2d = 8192;
  std::uint32_t max_texture_dimension_3d = 2048;
  std::uint32_t max_texture_array_layers = 256;
  std::uint32_t max_bind_groups = 4;
  std::uint32_t max_bindings_per_bind_group = 1000;
  std::uint32_t max_dynamic_uniform_buffers_per_pipeline_layout = 8;
  std::uint32_t max_dynamic_storage_buffers_per_pipeline_layout = 4;
  std::uint32_t max_sampled_textures_per_shader_stage = 16;
  std::uint32_t max_samplers_per_shader_stage = 16;
  std::uint32_t max_storage_buffers_per_shader_stage = 8;
  std::uint32_t max_storage_textures_per_shader_stage = 4;
  std::uint32_t max_uniform_buffers_per_shader_stage = 12;
  std::uint64_t max_uniform_buffer_binding_size = 65536;
  std::uint64_t max_storage_buffer_binding_size = 134217728;
  std::uint32_t min_uniform_buffer_offset_alignment = 256;
  std::uint32_t min_storage_buffer_offset_alignment = 256;
  std::uint32_t max_vertex_buffers = 8;
  std::uint64_t max_buffer_size = 268435456;
  std::uint32_t max_vertex_attributes = 16;
  std::uint32_t max_vertex_buffer_array_stride = 2048;
  std::uint32_t max_inter_stage_shader_variables = 16;
  std::uint32_t max_color_attachments = 8;
  std::uint32_t max_color_attachment_bytes_per_sample = 32;
  std::uint32_t max_compute_workgroup_storage_size = 16384;
  std::uint32_t max_compute_invocations_per_workgroup = 256;
  std::uint32_t max_compute_workgroup_size_x = 256;
  std::uint32_t max_compute_workgroup_size_y = 256;
  std::uint32_t max_compute_workgroup_size_z = 64;
  std::uint32_t max_compute_workgroups_per_dimension = 65535;

  static Limits defaults() { return {}; }
};

// ---------------------------------------------------------------- descriptors

struct ValidationMessage {
  std::string text;
};

struct InstanceDescriptor {
  // Loads the Vulkan validation layers; their messages go to `on_validation_message`
  // (from whichever thread the driver reports on), or to standard error without one.
  bool validation = false;
  std::function<void(const ValidationMessage&)> on_validation_message;
};

class Surface;

struct RequestAdapterOptions {
  PowerPreference power_preference = PowerPreference::None;
  bool force_fallback_adapter = false;
  const Surface* compatible_surface = nullptr;
};

struct AdapterInfo {
  std::string name;
  Backend backend = Backend::Vulkan;
  DeviceType device_type = DeviceType::Other;
  std::uint32_t vendor = 0;
  std::uint32_t device = 0;
  std::string driver;
};

struct DeviceDescriptor {
  std::string label;
  std::vector<Feature> required_features;
  Limits required_limits = Limits::defaults();
};

struct BufferDescriptor {
  std::string label;
  std::uint64_t size = 0;
  std::uint32_t usage = 0;
  bool mapped_at_creation = false;
};

enum class TextureDimension { D1, D2, D3 };
enum class TextureViewDimension { Undefined, D1, D2, D2Array, Cube, CubeArray, D3 };
enum class TextureAspect { All, StencilOnly, DepthOnly };

struct TextureDescriptor {
  std::string label;
  Extent3d size;
  std::uint32_t mip_level_count = 1;
  std::uint32_t sample_count = 1;
  TextureDimension dimension = TextureDimension::D2;
  TextureFormat format = TextureFormat::Rgba8Unorm;
  std::uint32_t usage = 0;
  std::vector<TextureFormat> view_formats;
};

struct TextureViewDescriptor {
  std::string label;
  TextureFormat format = TextureFormat::Undefined;                   // the texture's format
  TextureViewDimension dimension = TextureViewDimension::Undefined;  // from the texture
  TextureAspect aspect = TextureAspect::All;
  std::uint32_t base_mip_level = 0;
  std::optional<std::uint32_t> mip_level_count;  // the rest of the levels
  std::uint32_t base_array_layer = 0;
  std::optional<std::uint32_t> array_layer_count;  // the rest of the layers
};

enum class AddressMode { ClampToEdge, Repeat, MirrorRepeat };
enum class FilterMode { Nearest, Linear };
enum class CompareFunction { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

struct SamplerDescriptor {
  std::string label;
  AddressMode address_mode_u = AddressMode::ClampToEdge;
  AddressMode address_mode_v = AddressMode::ClampToEdge;
  AddressMode address_mode_w = AddressMode::ClampToEdge;
  FilterMode mag_filter = FilterMode::Nearest;
  FilterMode min_filter = FilterMode::Nearest;
  FilterMode mipmap_filter = FilterMode::Nearest;
  float lod_min_clamp = 0.0f;
  float lod_max_clamp = 32.0f;
  std::optional<CompareFunction> compare;
  std::uint16_t max_anisotropy = 1;
};

enum class BufferBindingType { Uniform, Storage, ReadOnlyStorage };
enum class SamplerBindingType { Filtering, NonFiltering, Comparison };
enum class TextureSampleType { Float, UnfilterableFloat, Depth, Sint, Uint };

struct BufferBindingLayout {
  BufferBindingType type = BufferBindingType::Uniform;
  bool has_dynamic_offset = false;
  std::uint64_t min_binding_size = 0;  // 0: no minimum
  bool operator==(const BufferBindingLayout&) const = default;
};

struct SamplerBindingLayout {
  SamplerBindingType type = SamplerBindingType::Filtering;
  bool operator==(const SamplerBindingLayout&) const = default;
};

struct TextureBindingLayout {
  TextureSampleType sample_type = TextureSampleType::Float;
  TextureViewDimension view_dimension = TextureViewDimension::D2;
  bool multisampled = false;
  bool operator==(const TextureBindingLayout&) const = default;
};

struct BindGroupLayoutEntry {
  std::uint32_t binding = 0;
  std::uint32_t visibility = 0;  // ShaderStage bits
  std::variant<BufferBindingLayout, SamplerBindingLayout, TextureBindingLayout> type;
  bool operator==(const BindGroupLayoutEntry&) const = default;
};

struct BindGroupLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayoutEntry> entries;
};

class Buffer;
class Texture;
class TextureView;
class Sampler;
class BindGroupLayout;
class PipelineLayout;
class ShaderModule;

struct PipelineLayoutDescriptor {
  std::string label;
  std::vector<BindGroupLayout> bind_group_layouts;
};

struct ShaderModuleDescriptor {
  std::string label;
  // The module's code: one or more SPIR-V binaries (each little-endian words as bytes,
  // starting with the magic number), such as one per stage from a GLSL compiler;
  // together they hold the module's entry points.
  std::vector<std::span<const std::byte>> spirv;
};

enum class VertexStepMode { Vertex, Instance };

struct VertexAttribute {
  VertexFormat format = VertexFormat::Float32x4;
  std::uint64_t offset = 0;
  std::uint32_t shader_location = 0;
};

struct VertexBufferLayout {
  std::uint64_t array_stride = 0;
  VertexStepMode step_mode = VertexStepMode::Vertex;
  std::vector<VertexAttribute> attributes;
};

enum class BlendFactor {
  Zero,
  One,
  Src,
  OneMinusSrc,
  SrcAlpha,
  OneMinusSrcAlpha,
  Dst,
  OneMinusDst,
  DstAlpha,
  OneMinusDstAlpha,
  SrcAlphaSaturated,
  Constant,
  OneMinusConstant,
};
enum class BlendOperation { Add, Subtract, ReverseSubtract, Min, Max };

struct BlendComponent {
  BlendFactor src_factor = BlendFactor::One;
  BlendFactor dst_factor = BlendFactor::Zero;
  BlendOperation operation = BlendOperation::Add;
};

struct BlendState {
  BlendComponent color;
  BlendComponent alpha;
};

struct ColorTargetState {
  TextureFormat format = TextureFormat::Undefined;
  std::optional<BlendState> blend;
  std::uint32_t write_mask = ColorWrite::All;
};

enum class PrimitiveTopology { PointList, LineList, LineStrip, TriangleList, TriangleStrip };
enum class IndexFormat { Uint16, Uint32 };
enum class FrontFace { Ccw, Cw };
enum class CullMode { None, Front, Back };

struct PrimitiveState {
  PrimitiveTopology topology = PrimitiveTopology::TriangleList;
  std::optional<IndexFormat> strip_index_format;
  FrontFace front_face = FrontFace::Ccw;
  CullMode cull_mode = CullMode::None;
};

struct MultisampleState {
  std::uint32_t count = 1;
  std::uint32_t mask = ~0u;
  bool alpha_to_coverage_enabled = false;
};

class ShaderModule;

struct VertexState;
struct FragmentState;

class PipelineLayout;

// ---------------------------------------------------------------- objects

class Buffer {
 public:
  Buffer() = default;
  bool valid() const;
  std::string_view label() const;
  std::uint64_t size() const;
  std::uint32_t usage() const;

  // Maps a MapRead or MapWrite buffer once the GPU has finished every submitted use
  // of it (this waits for the GPU), or a buffer made mapped at creation.
  std::expected<void, Error> map(std::uint64_t offset = 0, std::optional<std::uint64_t> size = {}) const;
  std::span<std::byte> mapped_range() const;
  void unmap() const;

 private:
  friend struct detail::HandleAccess;
  explicit Buffer(std::shared_ptr<detail::BufferState> state) : state_(std::move(state)) {}
  const std::shared_ptr<detail::BufferState>& state() const { return state_; }
  std::shared_ptr<detail::BufferState> state_;
};

class TextureView {
 public:
  TextureView() = default;
  bool valid() const;
  std::string_view label() const;
  TextureFormat format() const;

 private:
  friend struct detail::HandleAccess;
  explicit TextureView(std::shared_ptr<detail::TextureViewState> state) : state_(std::move(state)) {}
  const std::shared_ptr<detail::TextureViewState>& state() const { return state_; }
  std::shared_ptr<detail::TextureViewState> state_;
};

class Texture {
 public:
  Texture() = default;
  bool valid() const;
  std::string_view label() const;
  std::uint32_t width() const;
  std::uint32_t height() const;
  std::uint32_t depth_or_array_layers() const;
  std::uint32_t mip_level_count() const;
  std::uint32_t sample_count() const;
  TextureDimension dimension() const;
  TextureFormat format() const;
  std::uint32_t usage() const;
  TextureView create_view(const TextureViewDescriptor& descriptor = {}) const;

 private:
  friend struct detail::HandleAccess;
  explicit Texture(std::shared_ptr<detail::TextureState> state) : state_(std::move(state)) {}
  const std::shared_ptr<detail::TextureState>& state() const { return state_; }
  std::shared_ptr<detail::TextureState> state_;
};

#define QUILLMERE_GPU_SIMPLE_OBJECT(Name, State)                                      \
  class Name {                                                                        \
   public:                                                                            \
    Name() = default;                                                                 \
    bool valid() const;                                                               \
    std::string_view label() const;                                                   \
                                                                                      \
   private:                                                                           \
    friend struct detail::HandleAccess;                                               \
    explicit Name(std::shared_ptr<detail::State> state) : state_(std::move(state)) {} \
    const std::shared_ptr<detail::State>& state() const { return state_; }            \
    std::shared_ptr<detail::State> state_;                                            \
  };

QUILLMERE_GPU_SIMPLE_OBJECT(Sampler, SamplerState)
QUILLMERE_GPU_SIMPLE_OBJECT(BindGroupLayout, BindGroupLayoutState)
QUILLMERE_GPU_SIMPLE_OBJECT(BindGroup, BindGroupState)
QUILLMERE_GPU_SIMPLE_OBJECT(PipelineLayout, PipelineLayoutState)
QUILLMERE_GPU_SIMPLE_OBJECT(ShaderModule, ShaderModuleState)
QUILLMERE_GPU_SIMPLE_OBJECT(RenderPipeline, RenderPipelineState)
QUILLMERE_GPU_SIMPLE_OBJECT(CommandBuffer, CommandBufferState)
#undef QUILLMERE_GPU_SIMPLE_OBJECT

struct BufferBinding {
  Buffer buffer;
  std::uint64_t offset = 0;
  std::optional<std::uint64_t> size;  // the rest of the buffer
};

struct BindGroupEntry {
  std::uint32_t binding = 0;
  std::variant<BufferBinding, Sampler, TextureView> resource;
};

struct BindGroupDescriptor {
  std::string label;
  BindGroupLayout layout;
  std::vector<BindGroupEntry> entries;
};

struct VertexState {
  ShaderModule module;
  std::string entry_point = "vs_main";
  std::vector<VertexBufferLayout> buffers;
};

struct FragmentState {
  ShaderModule module;
  std::string entry_point = "fs_main";
  std::vector<ColorTargetState> targets;
};

struct RenderPipelineDescriptor {
  std::string label;
  PipelineLayout layout;
  VertexState vertex;
  PrimitiveState primitive;
  MultisampleState multisample;
  std::optional<FragmentState> fragment;
};

enum class LoadOp { Clear, Load };
enum class StoreOp { Store, Discard };

struct RenderPassColorAttachment {
  TextureView view;
  LoadOp load_op = LoadOp::Clear;
  StoreOp store_op = StoreOp::Store;
  Color clear_value;
};

struct RenderPassDescriptor {
  std::string label;
  std::vector<RenderPassColorAttachment> color_attachments;
};

struct ImageCopyTexture {
  Texture texture;
  std::uint32_t mip_level = 0;
  Origin3d origin;
  TextureAspect aspect = TextureAspect::All;
};

struct TextureDataLayout {
  std::uint64_t offset = 0;
  std::optional<std::uint32_t> bytes_per_row;
  std::optional<std::uint32_t> rows_per_image;
};

struct ImageCopyBuffer {
  Buffer buffer;
  TextureDataLayout layout;
};

class CommandEncoder;

// One render pass being recorded. Ends with `end()` or when dropped; the encoder it
// came from takes no other command until then.
class RenderPass {
 public:
  RenderPass() = default;
  RenderPass(RenderPass&& other) noexcept;
  RenderPass& operator=(RenderPass&& other) noexcept;
  RenderPass(const RenderPass&) = delete;
  RenderPass& operator=(const RenderPass&) = delete;
  ~RenderPass();

  void set_pipeline(const RenderPipeline& pipeline);
  void set_bind_group(std::uint32_t index, const BindGroup& group, std::span<const std::uint32_t> dynamic_offsets = {});
  void set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset = 0,
                         std::optional<std::uint64_t> size = {});
  void set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset = 0,
                        std::optional<std::uint64_t> size = {});
  void set_blend_constant(const Color& color);
  void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth);
  void set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
  void draw(std::uint32_t vertex_count, std::uint32_t instance_count = 1, std::uint32_t first_vertex = 0,
            std::uint32_t first_instance = 0);
  void draw_indexed(std::uint32_t index_count, std::uint32_t instance_count = 1, std::uint32_t first_index = 0,
                    std::int32_t base_vertex = 0, std::uint32_t first_instance = 0);
  void end();

 private:
  friend struct detail::HandleAccess;
  explicit RenderPass(std::shared_ptr<detail::EncoderState> encoder) : encoder_(std::move(encoder)) {}
  std::shared_ptr<detail::EncoderState> encoder_;
};

class CommandEncoder {
 public:
  CommandEncoder() = default;
  bool valid() const;
  std::string_view label() const;

  RenderPass begin_render_pass(const RenderPassDescriptor& descriptor);
  void copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset, const Buffer& destination,
                             std::uint64_t destination_offset, std::uint64_t size);
  // bytes_per_row must be a multiple of 256, as in WebGPU.
  void copy_texture_to_buffer(const ImageCopyTexture& source, const ImageCopyBuffer& destination, const Extent3d& size);
  CommandBuffer finish();

 private:
  friend struct detail::HandleAccess;
  explicit CommandEncoder(std::shared_ptr<detail::EncoderState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::EncoderState> state_;
};

class Queue {
 public:
  Queue() = default;
  // Writes take effect, in the order made, before the command buffers of the next submission.
  void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> data) const;
  void write_texture(const ImageCopyTexture& destination, std::span<const std::byte> data,
                     const TextureDataLayout& layout, const Extent3d& size) const;
  void submit(std::vector<CommandBuffer> command_buffers) const;
  void submit(CommandBuffer command_buffer) const;
  // Waits until the GPU has finished everything submitted so far.
  void wait_idle() const;

 private:
  friend struct detail::HandleAccess;
  explicit Queue(std::shared_ptr<detail::DeviceHandleState> device) : device_(std::move(device)) {}
  std::shared_ptr<detail::DeviceHandleState> device_;
};

enum class PollWait { No, UntilIdle };

class Device {
 public:
  Device() = default;
  bool valid() const { return device_ != nullptr; }
  std::string_view label() const;
  Queue queue() const;
  Limits limits() const;
  std::vector<Feature> features() const;
  // The device's error sink: receives every validation and out-of-memory error
  // of this device, on the thread whose call made it (any thread). The creator
  // of a device installs it (the program's sink writes to its log); without
  // one the errors go to standard error as "GPU error: {}". The callback must
  // not throw.
  void set_error_callback(std::function<void(const Error&)> callback) const;

  Buffer create_buffer(const BufferDescriptor& descriptor) const;
  // A buffer holding `contents` (padded with zeros to a multiple of 4 bytes).
  Buffer create_buffer_init(std::string_view label, std::span<const std::byte> contents, std::uint32_t usage) const;
  Texture create_texture(const TextureDescriptor& descriptor) const;
  Sampler create_sampler(const SamplerDescriptor& descriptor = {}) const;
  BindGroupLayout create_bind_group_layout(const BindGroupLayoutDescriptor& descriptor) const;
  BindGroup create_bind_group(const BindGroupDescriptor& descriptor) const;
  PipelineLayout create_pipeline_layout(const PipelineLayoutDescriptor& descriptor) const;
  ShaderModule create_shader_module(const ShaderModuleDescriptor& descriptor) const;
  RenderPipeline create_render_pipeline(const RenderPipelineDescriptor& descriptor) const;
  CommandEncoder create_command_encoder(std::string_view label = {}) const;
  // Releases what finished GPU work held; with PollWait::UntilIdle, first waits
  // until the GPU has finished all of it.
  void poll(PollWait wait = PollWait::No) const;

 private:
  friend struct detail::HandleAccess;
  explicit Device(std::shared_ptr<detail::DeviceHandleState> device) : device_(std::move(device)) {}
  const std::shared_ptr<detail::DeviceHandleState>& state() const { return device_; }
  std::shared_ptr<detail::DeviceHandleState> device_;
};

class Adapter {
 public:
  Adapter() = default;
  AdapterInfo info() const;
  Limits limits() const;
  std::vector<Feature> features() const;
  bool is_surface_supported(const Surface& surface) const;
  // A device and its queue; refused when a feature or a limit is beyond the adapter.
  std::expected<Device, Error> request_device(const DeviceDescriptor& descriptor = {}) const;

 private:
  friend struct detail::HandleAccess;
  explicit Adapter(std::shared_ptr<detail::AdapterState> state) : state_(std::move(state)) {}
  const std::shared_ptr<detail::AdapterState>& state() const { return state_; }
  std::shared_ptr<detail::AdapterState> state_;
};

enum class PresentMode { Fifo, FifoRelaxed, Immediate, Mailbox };
enum class CompositeAlphaMode { Opaque, PreMultiplied, PostMultiplied, Inherit };

struct SurfaceCapabilities {
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present_modes;
  std::vector<CompositeAlphaMode> alpha_modes;
  std::uint32_t usages = 0;
};

struct SurfaceConfiguration {
  std::uint32_t usage = TextureUsage::RenderAttachment;
  TextureFormat format = TextureFormat::Undefined;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PresentMode present_mode = PresentMode::Fifo;
  CompositeAlphaMode alpha_mode = CompositeAlphaMode::Opaque;
  std::uint32_t desired_maximum_frame_latency = 2;
  std::vector<TextureFormat> view_formats;
};

enum class SurfaceError { Timeout, Outdated, Lost, OutOfMemory, Other };
std::string_view surface_error_text(SurfaceError error);

// The texture of the surface to draw this frame into. Presented by `present()`,
// or when dropped without it.
class SurfaceTexture {
 public:
  SurfaceTexture() = default;
  SurfaceTexture(SurfaceTexture&&) noexcept;
  SurfaceTexture& operator=(SurfaceTexture&&) noexcept;
  ~SurfaceTexture();

  Texture texture;
  bool suboptimal = false;
  void present();

 private:
  friend struct detail::HandleAccess;
  explicit SurfaceTexture(std::unique_ptr<detail::SurfaceFrame> frame);
  std::unique_ptr<detail::SurfaceFrame> frame_;
};

class Surface {
 public:
  Surface() = default;
  SurfaceCapabilities get_capabilities(const Adapter& adapter) const;
  // Makes the surface's swapchain (again). Unlike the device's other calls it
  // gives its failure as a result, not to the device's error callback: a
  // configuration the surface does not offer (Validation, "a side is 0"), or a
  // swapchain Vulkan refuses (OutOfMemory or Internal, "Vulkan refused the
  // swapchain (VK_ERROR_OUT_OF_DEVICE_MEMORY)"). The surface then has no
  // swapchain: get_current_texture fails until a configuration succeeds.
  std::expected<void, Error> configure(const Device& device, const SurfaceConfiguration& configuration) const;
  std::expected<SurfaceTexture, SurfaceError> get_current_texture() const;

 private:
  friend struct detail::HandleAccess;
  explicit Surface(std::shared_ptr<detail::SurfaceState> state) : state_(std::move(state)) {}
  const std::shared_ptr<detail::SurfaceState>& state() const { return state_; }
  std::shared_ptr<detail::SurfaceState> state_;
};

class Instance {
 public:
  Instance() = default;
  // Never fails: an instance that Vulkan refuses reports why with every adapter request.
  static Instance create(const InstanceDescriptor& descriptor = {});
  std::expected<Adapter, Error> request_adapter(const RequestAdapterOptions& options = {}) const;
  std::expected<Surface, Error> create_surface(const XlibWindowHandle& window) const;

 private:
  friend struct detail::HandleAccess;
  explicit Instance(std::shared_ptr<detail::InstanceCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::InstanceCore> core_;
};

}  // namespace quillmere_platform::gpu

#include "core/src/svg/raster/shared_memory.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "core/src/svg/raster/system_error_text.hpp"

namespace quillmere_core::svg {

namespace {

constexpr int size_seals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

std::expected<std::uint8_t*, std::string> map(int descriptor, std::size_t bytes) {
  void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  if (data == MAP_FAILED) return std::unexpected(system_error("shared memory cannot be mapped"));
  return static_cast<std::uint8_t*>(data);
}

}  // namespace

SharedMemory::SharedMemory(UniqueFd descriptor, std::uint8_t* data, std::size_t size)
    : descriptor_(std::move(descriptor)), data_(data), size_(size) {}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : descriptor_(std::move(other.descriptor_)),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
  if (this != &other) {
    unmap();
    descriptor_ = std::move(other.descriptor_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

SharedMemory::~SharedMemory() { unmap(); }

void SharedMemory::unmap() {
  if (data_ != nullptr) ::munmap(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

std::expected<SharedMemory, std::string> SharedMemory::create(std::size_t bytes) {
  if (bytes == 0) return std::unexpected(std::string("shared memory of 0 bytes"));
  UniqueFd descriptor(::memfd_create("quillmere-raster", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!descriptor) return std::unexpected(system_error("no shared memory"));
  if (::ftruncate(descriptor.get(), static_cast<off_t>(bytes)) != 0) {
    return std::unexpected(system_error("shared memory cannot be sized"));
  }
  if (::fcntl(descriptor.get(), F_ADD_SEALS, size_seals) != 0) {
    return std::unexpected(system_error("shared memory cannot be sealed"));
  }
  auto data = map(descriptor.get(), bytes);
  if (!data) return std::unexpected(data.error());
  return SharedMemory(std::move(descriptor), *data, bytes);
}

std::expected<SharedMemory, std::string> SharedMemory::map_received(UniqueFd descriptor, std::size_t bytes) {
  struct stat status {};
  if (!descriptor || ::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::unexpected(std::string("the shared memory is not a memory file"));
  }
  if (static_cast<std::uint64_t>(status.st_size) != bytes || bytes == 0) {
    return std::unexpected(fmt::format("the shared memory holds {} bytes, not {}", status.st_size, bytes));
  }
  const int seals = ::fcntl(descriptor.get(), F_GET_SEALS);
  if (seals < 0 || (seals & (F_SEAL_SHRINK | F_SEAL_GROW)) != (F_SEAL_SHRINK | F_SEAL_GROW)) {
    return std::unexpected(std::string("the shared memory's size is not sealed"));
  }
  auto data = map(descriptor.get(), bytes);
  if (!data) return std::unexpected(data.error());
  return SharedMemory(std::move(descriptor), *data, bytes);
}

}  // namespace quillmere_core::svg

#include "core/src/svg/raster/shared_memory.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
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

// A memory file counts as a file against the limit on the size of the files the
// process makes (RLIMIT_FSIZE, `ulimit -f`), though it lies on no disk. A soft
// limit is the session's wish for the files it keeps, which the process may
// raise up to the hard one: it is raised for the moment of sizing, so that it
// never stops a drawing, and then set back for every other file. A hard limit
// too small for the block answers EFBIG without trying, as sizing past it
// would, and without the SIGXFSZ that sizing past a limit sends, whose default
// ends the process. The raster children, which may inherit the raised limit
// when one starts in that moment, lower it to nothing themselves (raster_fence).
std::mutex sizing_mutex;  // one raise at a time, so that each sets back what it found

bool size_memory(int descriptor, std::size_t bytes) {
  const auto size = static_cast<off_t>(bytes);
  std::scoped_lock lock(sizing_mutex);
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || bytes <= limit.rlim_cur) {
    return ::ftruncate(descriptor, size) == 0;
  }
  if (limit.rlim_max != RLIM_INFINITY && bytes > limit.rlim_max) {
    errno = EFBIG;
    return false;
  }
  const rlimit raised{limit.rlim_max, limit.rlim_max};
  if (::setrlimit(RLIMIT_FSIZE, &raised) != 0) return false;
  const bool sized = ::ftruncate(descriptor, size) == 0;
  const int error = errno;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  errno = error;
  return sized;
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
  if (!size_memory(descriptor.get(), bytes)) return std::unexpected(system_error("shared memory cannot be sized"));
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

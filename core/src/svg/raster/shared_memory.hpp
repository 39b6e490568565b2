#pragma once

// A block of shared memory (a sealed memfd) through which the program and its
// raster child pass face texts and pixel maps without copying them through the
// socket. The program makes each block at the size the request names and seals
// its size, so the child can neither shrink it (which would make the program's
// reads fault) nor grow it; the child maps what it is given only after checking
// that size and those seals. A soft limit on the size of files (`ulimit -S -f`),
// which counts memory files too, never stops the sizing: it is raised to the
// hard limit for that moment. A hard limit smaller than the block fails it with
// "File too large", and never with the signal that would end the process.
//
// Owned by one thread at a time (blocks are made on any thread; the sizing of
// one waits for that of another); movable, not copyable; the mapping and the
// descriptor go with the owner. Not offered: resizing, or blocks of 0 bytes.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "platform/file/unique_fd.hpp"

namespace quillmere_core::svg {

using quillmere_platform::file::UniqueFd;

class SharedMemory {
 public:
  // A new zeroed block of `bytes`, mapped for reading and writing, its size sealed.
  static std::expected<SharedMemory, std::string> create(std::size_t bytes);
  // Maps a received block, which must be exactly `bytes` long with its size sealed.
  static std::expected<SharedMemory, std::string> map_received(UniqueFd descriptor, std::size_t bytes);

  SharedMemory(SharedMemory&& other) noexcept;
  SharedMemory& operator=(SharedMemory&& other) noexcept;
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  ~SharedMemory();

  int descriptor() const { return descriptor_.get(); }
  std::span<std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  SharedMemory(UniqueFd descriptor, std::uint8_t* data, std::size_t size);
  void unmap();

  UniqueFd descriptor_;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace quillmere_core::svg

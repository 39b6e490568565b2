#include "core/src/log/broken_pipe.hpp"

#include <csignal>

namespace quillmere_core::log {

void ignore_broken_pipe() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

}  // namespace quillmere_core::log

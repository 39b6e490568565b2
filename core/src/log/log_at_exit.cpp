// log-at-exit: logs from an exit handler registered before the logger is first
// used, so that the handler runs after every static object made later has been
// destroyed. Threads that are never joined may still log while the process
// ends, just as late as this; the line must still be written.
#include <cstdlib>

#include "core/src/log/log.hpp"

int main() {
  std::atexit([] { quillmere_core::log::error("quillmere_core::app", "written while the process ends"); });
  quillmere_core::log::error("quillmere_core::app", "written before the end");
  return 0;
}

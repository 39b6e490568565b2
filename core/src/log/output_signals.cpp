/*
 * Sets SIGPIPE and SIGXFSZ to SIG_IGN through std::signal, skipping either one the platform lacks.
 */
#include "core/src/log/output_signals.hpp"

#include <csignal>

namespace quillmere_core::log {

void ignore_output_signals() {
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace quillmere_core::log

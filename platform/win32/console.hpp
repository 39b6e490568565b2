#pragma once
// Our stand-in for the Win32 call AttachConsole. On Windows a program built for
// the graphical subsystem has no console; attaching to its parent's lets log
// lines reach the terminal it was started from. Elsewhere a process already
// writes to its parent's terminal, so there is nothing to attach.
// Any thread; holds no state.

#include <cstdint>

namespace quillmere_platform::win32 {

// ATTACH_PARENT_PROCESS: the console of the process that started this one.
inline constexpr std::uint32_t attach_parent_process = 0xFFFFFFFF;

// AttachConsole(process_id): whether a console was attached. Without Windows
// consoles it attaches nothing and answers false.
bool attach_console(std::uint32_t process_id);

}  // namespace quillmere_platform::win32

#include "core/src/svg/raster/raster_fence.hpp"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "core/src/svg/raster/system_error_text.hpp"

namespace quillmere_core::svg {

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t this_architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t this_architecture = AUDIT_ARCH_AARCH64;
#else
#error "the raster child's system-call filter knows x86-64 and AArch64"
#endif

// A seccomp program built instruction by instruction. Each rule ends in a return
// or falls through to the next rule with the call's number loaded again.
class FilterProgram {
 public:
  FilterProgram() {
    load(offsetof(seccomp_data, arch));
    jump_if_equal(this_architecture, 1, 0);
    ret(SECCOMP_RET_KILL_PROCESS);
    load_number();
#if defined(__x86_64__)
    // The x32 calls share the numbers above this bit: none is expected.
    code_.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1));
    ret(SECCOMP_RET_ERRNO | ENOSYS);
#endif
  }

  void refuse(long number, int error) {
    jump_if_equal(static_cast<std::uint32_t>(number), 0, 1);
    ret(SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error));
  }

  // The call is refused when its argument has any of the bits, allowed otherwise.
  void refuse_with_bits(long number, int argument, std::uint32_t bits, int error) {
    jump_if_equal(static_cast<std::uint32_t>(number), 0, 4);
    load(argument_offset(argument));
    code_.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, bits, 0, 1));
    ret(SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error));
    ret(SECCOMP_RET_ALLOW);
  }

  // The call is allowed only when its argument has all of the bits.
  void allow_only_with_bits(long number, int argument, std::uint32_t bits, int error) {
    jump_if_equal(static_cast<std::uint32_t>(number), 0, 5);
    load(argument_offset(argument));
    code_.push_back(BPF_STMT(BPF_ALU | BPF_AND | BPF_K, bits));
    jump_if_equal(bits, 1, 0);
    ret(SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error));
    ret(SECCOMP_RET_ALLOW);
  }

  // The call is allowed only when its argument is the value.
  void allow_only_with_value(long number, int argument, std::uint32_t value, int error) {
    jump_if_equal(static_cast<std::uint32_t>(number), 0, 4);
    load(argument_offset(argument));
    jump_if_equal(value, 1, 0);
    ret(SECCOMP_RET_ERRNO | static_cast<std::uint32_t>(error));
    ret(SECCOMP_RET_ALLOW);
  }

  std::vector<sock_filter> finish() {
    ret(SECCOMP_RET_ALLOW);
    return std::move(code_);
  }

 private:
  static std::uint32_t argument_offset(int argument) {
    // The low 32 bits of the argument on a little-endian machine.
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + sizeof(std::uint64_t) * argument);
  }
  void load(std::uint32_t offset) { code_.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset)); }
  void load_number() { load(offsetof(seccomp_data, nr)); }
  void jump_if_equal(std::uint32_t value, std::uint8_t if_true, std::uint8_t if_false) {
    code_.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, if_true, if_false));
  }
  void ret(std::uint32_t action) { code_.push_back(BPF_STMT(BPF_RET | BPF_K, action)); }

  std::vector<sock_filter> code_;
};

std::vector<sock_filter> fence_program() {
  FilterProgram p;
  constexpr std::uint32_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;
  p.refuse_with_bits(SYS_openat, 2, writing, EACCES);
#ifdef SYS_open
  p.refuse_with_bits(SYS_open, 1, writing, EACCES);
#endif
#ifdef SYS_openat2
  p.refuse(SYS_openat2, ENOSYS);  // its flags are out of reach; the C library falls back to openat
#endif
  for (long number : {
#ifdef SYS_creat
           long{SYS_creat},
#endif
#ifdef SYS_mkdir
           long{SYS_mkdir},
#endif
#ifdef SYS_rmdir
           long{SYS_rmdir},
#endif
#ifdef SYS_unlink
           long{SYS_unlink},
#endif
#ifdef SYS_rename
           long{SYS_rename},
#endif
#ifdef SYS_link
           long{SYS_link},
#endif
#ifdef SYS_symlink
           long{SYS_symlink},
#endif
#ifdef SYS_chmod
           long{SYS_chmod},
#endif
#ifdef SYS_chown
           long{SYS_chown},
#endif
#ifdef SYS_lchown
           long{SYS_lchown},
#endif
#ifdef SYS_mknod
           long{SYS_mknod},
#endif
#ifdef SYS_utime
           long{SYS_utime},
#endif
#ifdef SYS_utimes
           long{SYS_utimes},
#endif
           long{SYS_mkdirat},
           long{SYS_unlinkat},
           long{SYS_renameat},
           long{SYS_renameat2},
           long{SYS_linkat},
           long{SYS_symlinkat},
           long{SYS_fchmod},
           long{SYS_fchmodat},
           long{SYS_fchown},
           long{SYS_fchownat},
           long{SYS_truncate},
           long{SYS_ftruncate},
           long{SYS_mknodat},
           long{SYS_utimensat},
           long{SYS_setxattr},
           long{SYS_lsetxattr},
           long{SYS_fsetxattr},
           long{SYS_removexattr},
           long{SYS_lremovexattr},
           long{SYS_fremovexattr},
           long{SYS_fallocate},
           long{SYS_name_to_handle_at},
           long{SYS_open_by_handle_at},
       }) {
    p.refuse(number, EACCES);
  }
  // No network, no other program, no other process.
  for (long number : {long{SYS_socket}, long{SYS_socketpair}, long{SYS_connect}, long{SYS_bind}, long{SYS_listen},
                      long{SYS_accept}, long{SYS_accept4}}) {
    p.refuse(number, EACCES);
  }
  for (long number : {
#ifdef SYS_fork
           long{SYS_fork},
#endif
#ifdef SYS_vfork
           long{SYS_vfork},
#endif
           long{SYS_execve},
           long{SYS_execveat},
           long{SYS_ptrace},
           long{SYS_process_vm_writev},
           long{SYS_process_vm_readv},
           long{SYS_mount},
           long{SYS_umount2},
           long{SYS_pivot_root},
           long{SYS_chroot},
           long{SYS_setns},
           long{SYS_unshare},
           long{SYS_reboot},
           long{SYS_init_module},
           long{SYS_finit_module},
           long{SYS_delete_module},
           long{SYS_kexec_load},
           long{SYS_bpf},
           long{SYS_perf_event_open},
           long{SYS_keyctl},
           long{SYS_add_key},
           long{SYS_request_key},
           long{SYS_swapon},
           long{SYS_swapoff},
       }) {
    p.refuse(number, EPERM);
  }
  // Threads only; the C library tries clone3 first and falls back to clone.
  p.refuse(SYS_clone3, ENOSYS);
  p.allow_only_with_bits(SYS_clone, 0, CLONE_THREAD, EPERM);
  const auto self = static_cast<std::uint32_t>(::getpid());
  p.allow_only_with_value(SYS_kill, 0, self, EPERM);
  p.allow_only_with_value(SYS_tgkill, 0, self, EPERM);
  return p.finish();
}

// The inherited soft CPU limit: no allowance goes past it (raise_cpu_allowance).
rlim_t cpu_ceiling = RLIM_INFINITY;

// Lowers the limit to `value`, soft and hard, where the inherited one is higher:
// a limit the environment already set lower is the stricter and stays as it
// was. Only lowering, it asks for nothing the system may refuse.
std::expected<void, std::string> lower_limit(int resource, rlim_t value, std::string_view name) {
  rlimit current{};
  if (::getrlimit(resource, &current) != 0) return std::unexpected(system_error(name));
  const rlimit lowered{std::min(current.rlim_cur, value), std::min(current.rlim_max, value)};
  if (lowered.rlim_cur == current.rlim_cur && lowered.rlim_max == current.rlim_max) return {};
  if (::setrlimit(resource, &lowered) != 0) return std::unexpected(system_error(name));
  return {};
}

}  // namespace

std::expected<void, std::string> apply_raster_fence(std::uint64_t address_space_bytes) {
  if (auto done = lower_limit(RLIMIT_CORE, 0, "no core limit"); !done) return done;
  ::signal(SIGXFSZ, SIG_IGN);
  if (auto done = lower_limit(RLIMIT_FSIZE, 0, "no file size limit"); !done) return done;
  if (auto done = lower_limit(RLIMIT_NOFILE, raster_child_descriptors, "no descriptor limit"); !done) return done;
  if (address_space_limited) {
    if (auto done = lower_limit(RLIMIT_AS, address_space_bytes, "no address space limit"); !done) return done;
  }
  rlimit cpu{};
  if (::getrlimit(RLIMIT_CPU, &cpu) != 0) return std::unexpected(system_error("no CPU time limit"));
  cpu_ceiling = cpu.rlim_cur;
  raise_cpu_allowance(10);
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return std::unexpected(system_error("no new privileges"));
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  std::vector<sock_filter> code = fence_program();
  const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
  if (::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
    return std::unexpected(system_error("no system-call filter"));
  }
  return {};
}

void raise_cpu_allowance(std::uint32_t seconds) {
  rusage used{};
  ::getrusage(RUSAGE_SELF, &used);
  const rlim_t spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
  rlimit value{};
  if (::getrlimit(RLIMIT_CPU, &value) != 0) return;
  // RLIM_INFINITY is the largest value: the smallest of the three is the allowance.
  value.rlim_cur = std::min({spent + seconds, cpu_ceiling, value.rlim_max});
  ::setrlimit(RLIMIT_CPU, &value);
}

}  // namespace quillmere_core::svg

#include "zorvDicomHelperSandbox.h"

#include <seccomp.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/sched.h>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct FilterRelease {
    void operator()(scmp_filter_ctx filter) const { seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, FilterRelease>;

// A root with nothing in it, so that no path the helper names leads
// anywhere: the filter lets fstat through as newfstatat, whose path the
// kernel would resolve. In user and mount namespaces of the helper's own,
// an empty read-only tmpfs is mounted over /tmp (any directory serves) and
// becomes the root, the old one detached. Where the kernel allows no such
// namespaces the helper goes on with its filter alone.
bool enterEmptyRoot()
{
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("zorv-empty", "/tmp", "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC,
                "size=4k,nr_inodes=2,mode=0555") != 0 ||
        ::chdir("/tmp") != 0)
        return false;
    // pivot_root needs the old root to be a mount; inside a chroot it is
    // not, and the helper's root is changed alone.
    const bool pivoted = ::syscall(SYS_pivot_root, ".", ".") == 0 && ::umount2(".", MNT_DETACH) == 0;
    const bool entered = pivoted || ::chroot(".") == 0;
    return ::chdir("/") == 0 && entered;
}

// Whatever capabilities the viewer ran with (root's, say) are dropped:
// from the bounding set where the helper may, then from every set it has.
void dropCapabilities()
{
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    for (int capability = 0; capability <= CAP_LAST_CAP; ++capability)
        ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    ::syscall(SYS_capset, &header, none);
}

// The calls decoding makes, derived from what GDCM and its codecs (charls,
// openjpeg, libjpeg, zlib) call on the test corpora; laid out by hand, a
// kind of call a row.
// clang-format off
const int ALLOWED[] = {
    SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(preadv), SCMP_SYS(write), SCMP_SYS(writev),
    SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(fstat), SCMP_SYS(poll), SCMP_SYS(ppoll),
    SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise), SCMP_SYS(brk),
    SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(exit), SCMP_SYS(exit_group),
    SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigpending),
    SCMP_SYS(rt_sigtimedwait), SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall),
    SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getppid), SCMP_SYS(sched_getaffinity), SCMP_SYS(sched_yield),
    SCMP_SYS(getrandom), SCMP_SYS(sysinfo), SCMP_SYS(uname), SCMP_SYS(getrlimit),
    SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(time),
    SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep)};
// clang-format on

// Calls that look at paths or devices: they fail, as on a machine where
// nothing may be opened.
const int REFUSED[] = {SCMP_SYS(open),      SCMP_SYS(openat),     SCMP_SYS(openat2),  SCMP_SYS(creat),
                       SCMP_SYS(stat),      SCMP_SYS(lstat),      SCMP_SYS(statx),    SCMP_SYS(access),
                       SCMP_SYS(faccessat), SCMP_SYS(faccessat2), SCMP_SYS(readlink), SCMP_SYS(readlinkat)};

bool addRules(scmp_filter_ctx filter, int filesSocket)
{
    for (const int call : ALLOWED)
        if (seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) != 0)
            return false;
    for (const int call : REFUSED)
        if (seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), call, 0) != 0)
            return false;
    const auto pid = scmp_datum_t(::getpid());
    const bool added =
        // fstat as glibc makes it; with a path it fails like a stat.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1, SCMP_A3(SCMP_CMP_EQ, AT_EMPTY_PATH, 0)) ==
            0 &&
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(newfstatat), 1,
                         SCMP_A3(SCMP_CMP_NE, AT_EMPTY_PATH, 0)) == 0 &&
        // Limits can be read (the thread library does), not set.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, SCMP_A0(SCMP_CMP_EQ, 0, 0),
                         SCMP_A2(SCMP_CMP_EQ, 0, 0)) == 0 &&
        // No processes, and no threads either: a thread fails as under a
        // limit of no processes, which binds every user but root (the
        // decoders then decode on the thread they are called on). clone3
        // hides its flags from the filter: glibc falls back to clone when
        // it is not there.
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EAGAIN), SCMP_SYS(clone), 1,
                         SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD)) == 0 &&
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0 &&
        // Signals to its own threads only, and SIGABRT only (abort): a
        // helper that is stopped or ended by another signal was stopped
        // or ended from outside, which the loader then says.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 2, SCMP_A0(SCMP_CMP_EQ, pid, 0),
                         SCMP_A2(SCMP_CMP_EQ, SIGABRT, 0)) == 0 &&
        // Each file's descriptor comes over this socket only.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(recvmsg), 1,
                         SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(filesSocket), 0)) == 0 &&
        // Flags of its own descriptors, never their owner (SIGIO to another
        // process) or locks.
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1, SCMP_A1(SCMP_CMP_EQ, F_GETFD, 0)) == 0 &&
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1, SCMP_A1(SCMP_CMP_EQ, F_SETFD, 0)) == 0 &&
        seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1, SCMP_A1(SCMP_CMP_EQ, F_GETFL, 0)) == 0 &&
        // No terminal, no socket owner: every device request fails.
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOTTY), SCMP_SYS(ioctl), 0) == 0;
    return added;
}

} // namespace

std::string zorvDicomHelperSandbox::enter(int filesSocket)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return std::string("no new privileges cannot be set (") + std::strerror(errno) + ")";
    enterEmptyRoot();
    dropCapabilities();
    const Filter filter(seccomp_init(SCMP_ACT_KILL_PROCESS));
    if (!filter || !addRules(filter.get(), filesSocket))
        return "its system call filter cannot be built";
    const int loaded = seccomp_load(filter.get());
    if (loaded != 0)
        return std::string("its system call filter cannot be loaded (") + std::strerror(-loaded) + ")";
    return std::string();
}

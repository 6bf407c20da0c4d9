/*
 * Opens a kernel counter of this thread's user-space instructions once, counts between start and
 * stop, and closes it on destruction; when opening fails, start and stop do nothing, stop returns
 * 0 and reason holds the error.
 */
#include "InstructionCounter.h"

#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

InstructionCounter::InstructionCounter()
{
#if defined(__linux__)
    perf_event_attr attr;
    std::memset(&attr, 0, sizeof(attr));
    attr.size = sizeof(attr);
    attr.type = PERF_TYPE_HARDWARE;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    // Created stopped, so nothing is counted until start enables it.
    attr.disabled = 1;
    attr.exclude_kernel = 1; // allowed without privileges up to perf_event_paranoid 2
    attr.exclude_hv = 1;
    // pid 0 and cpu -1 count the calling thread on whichever CPU it runs.
    fd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    if (fd < 0)
        reason = std::string("perf_event_open: ") + std::strerror(errno);
#else
    reason = "no perf_event_open on this system";
#endif
}

InstructionCounter::~InstructionCounter()
{
#if defined(__linux__)
    if (fd >= 0)
        close(fd);
#endif
}

void InstructionCounter::start()
{
#if defined(__linux__)
    if (fd < 0)
        return;
    // Reset before enable so each start counts from zero.
    ioctl(fd, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd, PERF_EVENT_IOC_ENABLE, 0);
#endif
}

uint64_t InstructionCounter::stop()
{
#if defined(__linux__)
    if (fd < 0)
        return 0;
    ioctl(fd, PERF_EVENT_IOC_DISABLE, 0);
    uint64_t count = 0;
    if (read(fd, &count, sizeof(count)) != static_cast<ssize_t>(sizeof(count)))
        return 0;
    return count;
#else
    return 0;
#endif
}

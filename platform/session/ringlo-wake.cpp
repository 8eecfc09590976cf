// SPDX-License-Identifier: MIT
// ringlo-wake: keeps the kernel's wake alarm for Ringlo's armed alarm, so that a PC suspended to
// RAM resumes for it. CAP_WAKE_ALARM is needed to make and to set such a timer; a program of its
// own carries it as a file capability, so that neither Qt nor any library that Ringlo loads runs
// with it, and Ringlo itself keeps its environment (glibc's secure mode would drop LD_PRELOAD, and
// libdbus the session bus's address).
//
// Reads on standard input one line per moment, in seconds since the epoch; each replaces the one
// before. Writes "fired" on standard output when a moment comes. Ends when its input ends: Ringlo
// closed it, or Ringlo is gone. Exits with 77 when the capability is missing.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

constexpr int refusedStatus = 77;

// Only plain decimal seconds count: anything else on the line is ignored, never half-read.
bool parseMoment(const char *line, time_t &moment)
{
    if (*line == '\0')
        return false;
    long long value = 0;
    for (const char *c = line; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9' || value > (__LONG_LONG_MAX__ - 9) / 10)
            return false;
        value = value * 10 + (*c - '0');
    }
    moment = static_cast<time_t>(value);
    return true;
}

// Returns the exit status that tells Ringlo why.
int sayRefused(const char *why)
{
    const int error = errno;
    char self[4096] = "ringlo-wake";
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0)
        self[length] = '\0';
    std::fprintf(stderr,
                 "ringlo: a suspended PC will not be woken for the alarm: %s (%s). An "
                 "administrator allows it with: setcap cap_wake_alarm+ep %s\n",
                 why, std::strerror(error), self);
    return error == EPERM ? refusedStatus : EXIT_FAILURE;
}

} // namespace

int main()
{
    // The capability exec cleared any death signal the parent set; the pipe's end covers the
    // moment before this line.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGPIPE, SIG_IGN);
    // Nothing that Ringlo's process left open is kept alive, or reachable, by a privileged one.
    close_range(STDERR_FILENO + 1, ~0U, 0);

    const int timer = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timer < 0) {
        return sayRefused("it needs the capability CAP_WAKE_ALARM");
    }

    char line[64];
    size_t filled = 0;
    pollfd watched[] = {{STDIN_FILENO, POLLIN, 0}, {timer, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return EXIT_FAILURE;
        }
        if (watched[1].revents & POLLIN) {
            unsigned long long expirations = 0;
            if (read(timer, &expirations, sizeof expirations) > 0) {
                std::fputs("fired\n", stdout);
                std::fflush(stdout);
            }
        }
        if (watched[0].revents == 0)
            continue;
        const ssize_t got = read(STDIN_FILENO, line + filled, sizeof line - 1 - filled);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
            return EXIT_SUCCESS; // the timer goes with this process
        if (got < 0)
            continue;
        filled += static_cast<size_t>(got);
        line[filled] = '\0';
        char *end;
        while ((end = std::strchr(line, '\n')) != nullptr) {
            *end = '\0';
            time_t moment;
            if (parseMoment(line, moment)) {
                const itimerspec at{{0, 0}, {moment, 0}};
                if (timerfd_settime(timer, TFD_TIMER_ABSTIME, &at, nullptr) < 0) {
                    return sayRefused("the wake alarm could not be set");
                }
            }
            filled -= static_cast<size_t>(end + 1 - line);
            std::memmove(line, end + 1, filled + 1);
        }
        if (filled == sizeof line - 1)
            filled = 0; // a line too long to be a moment
    }
}

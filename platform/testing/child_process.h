// Tests only: a child process running one action until it is killed (POSIX fork and SIGKILL),
// for tests of what a crash at any moment leaves behind. Windows has no fork: ChildRunsHere()
// is false there and Start does nothing.
#pragma once

#include <chrono>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace oq::testing {

inline bool ChildRunsHere() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

class KilledChild {
  public:
    KilledChild() = default;
    ~KilledChild() { Kill(); }
    KilledChild(const KilledChild&) = delete;
    KilledChild& operator=(const KilledChild&) = delete;

    // Forks a child that runs `action` over and over; false when no child can be made.
    template <class F>
    bool Start(F action) {
#ifdef _WIN32
        (void)action;
        return false;
#else
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            for (;;) action();
        }
        return true;
#endif
    }

    // Kills the child with SIGKILL after `delay` and waits for its end.
    void KillAfter(std::chrono::microseconds delay) {
        std::this_thread::sleep_for(delay);
        Kill();
    }

    void Kill() {
#ifndef _WIN32
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        pid = -1;
#endif
    }

  private:
#ifndef _WIN32
    pid_t pid = -1;
#endif
};

}  // namespace oq::testing

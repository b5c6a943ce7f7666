/*
 * Forks and execs a program, then reaps it. `status` stays -1 until the child's end is collected
 * or fork has failed, and the other methods consult it before they use `pid`: a reaped pid may be
 * reused by another process.
 */
#include "platform/testing/child_program.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace oq::testing {

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> copies;
    copies.push_back(program);
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into `copies`, so every string is in place first; a later push_back could move
    // them.
    for (std::string& text : copies) argv.push_back(text.data());
    argv.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit skips the atexit handlers and stdio buffers
        // inherited from the parent.
        _exit(127);
    }
    if (pid < 0) status = 127;
}

ChildProgram::~ChildProgram() {
    if (pid > 0 && status < 0) {
        kill(pid, SIGKILL);
        Wait();
    }
}

bool ChildProgram::KillAfter(std::chrono::microseconds delay) {
    if (pid <= 0 || status >= 0) return false;
    const auto end = std::chrono::steady_clock::now() + delay;
    for (;;) {
        int raw = 0;
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return false;
        }
        // Tested after the poll, so even a delay of 0 notices a child that has already ended.
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    kill(pid, SIGKILL);
    Wait();
    return true;
}

int ChildProgram::Wait() {
    if (status >= 0) return status;
    if (pid <= 0) return status = 127;
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0) {
    }
    // Exit code 3 gives 3; SIGKILL (9) gives 128 + 9 = 137.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status;
}

}  // namespace oq::testing

#endif

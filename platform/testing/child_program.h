// Test helper (POSIX only): a child process that runs a program (exec) and is killed at a chosen
// moment, for the crash tests.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace oq::testing {

class ChildProgram {
  public:
    // Starts `program` with `arguments` (argv[1] on); its standard output and error go to
    // /dev/null. A failure to start shows as Running() false at once and Wait() 127.
    ChildProgram(const std::string& program, const std::vector<std::string>& arguments);
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    // Kills and reaps a child still running.
    ~ChildProgram();

    // Waits up to `delay`; then, when the child still runs, kills it with SIGKILL. True when it
    // was killed (false when it had ended by itself before).
    bool KillAfter(std::chrono::microseconds delay);
    // Waits for the end: the exit status, 128 + signal for a killed child.
    int Wait();

  private:
    int pid = -1;
    int status = -1;
};

}  // namespace oq::testing

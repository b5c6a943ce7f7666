// Runs a test's question on a second thread, for locks and per-thread state.
#pragma once

#include <thread>

namespace oq::testing {

// Runs `action` on another thread, waits for it and returns its answer.
template <class F>
bool OnOtherThread(F action) {
    bool answer = false;
    std::thread([&] { answer = action(); }).join();
    return answer;
}

}  // namespace oq::testing

// main of every test suite: resets the platform's fault seams before and after each test, so
// that no test sees a fault left armed by another.
#include <gtest/gtest.h>

#include "platform/alloc.h"
#include "platform/code_page.h"
#include "platform/fs.h"

namespace {

void ResetFaults() {
    oq::platform::fault::AllocReset();
    oq::platform::fault::FileReset();
    oq::platform::fault::CodePageReset();
}

class FaultReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { ResetFaults(); }
    void OnTestEnd(const testing::TestInfo&) override { ResetFaults(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new FaultReset);
    return RUN_ALL_TESTS();
}

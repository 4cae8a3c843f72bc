// The on-screen tests (suites named OnScreen...) run as a program does: the
// windowed seam is put in force before the test starts, as a program's
// entry routine does before Application->Initialize().
#include "FormsInteraction.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

class TWindowedSeamOnScreen : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& Info) override
    {
        if (std::string_view(Info.test_suite_name()).starts_with("OnScreen"))
            InstallWindowedInteraction();
    }
};

const bool gRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TWindowedSeamOnScreen);
    return true;
}();

}  // namespace

#pragma once
// Every test of a program with an application of its own, as when each test
// runs in a process of its own (ctest's way): a test that ends the
// application (Terminate, or its main form closed), leaves a form, a queued
// release or an adopted seam with it, or retitles it, leaves that to its own
// application, which goes with the test. Each test program appends one
// listener at its start:
//     const bool gFresh = testutil::AppendListener(new testutil::TFreshApplication);
#include "Forms.h"
#include "Interaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testutil {

class TFreshApplication : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        FSaved = Application;
        FTitle = ApplicationTitle();
        FOwn = std::make_unique<TApplication>();
        Application = FOwn.get();
    }
    // After the test's fixture has gone: its forms go with its application,
    // and the seam that application adopted with them.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        FOwn.reset();
        Application = FSaved;
        SetApplicationTitle(FTitle);
    }

private:
    TApplication* FSaved = nullptr;
    std::string FTitle;
    std::unique_ptr<TApplication> FOwn;
};

// Appends Listener (owned by the test program from then on).
inline bool AppendListener(::testing::TestEventListener* Listener)
{
    ::testing::UnitTest::GetInstance()->listeners().Append(Listener);
    return true;
}

}  // namespace testutil

// The task frame: navigation, the Stop button and the figures after a chunk.
#include "TaskKit.h"

#include <gtest/gtest.h>

namespace {

using namespace testutil;
using frame::ComputeFigures;
using frame::TTaskKind;

// SetNavigationEnabled switches only the seven navigation buttons. Status, Start and Stop keep the
// states set just before.
TEST_F(TaskFixture, NavigationTouchesTheSevenButtonsOnly)
{
    Main().btnStatus->SetEnabled(true);
    Main().btnStart->SetEnabled(true);
    Main().btnStop->SetEnabled(false);
    SetNavigationEnabled(false);
    for (TControl* c : {static_cast<TControl*>(Main().btnOptions), static_cast<TControl*>(Main().btnHelp),
                        static_cast<TControl*>(Main().btnAbout), static_cast<TControl*>(Main().btnExit),
                        static_cast<TControl*>(Main().btnEncrypt), static_cast<TControl*>(Main().btnDecrypt),
                        static_cast<TControl*>(Main().btnTools)})
        EXPECT_FALSE(c->Enabled());
    EXPECT_TRUE(Main().btnStatus->Enabled());
    EXPECT_TRUE(Main().btnStart->Enabled());
    EXPECT_FALSE(Main().btnStop->Enabled());
    SetNavigationEnabled(true);
    EXPECT_TRUE(Main().btnTools->Enabled());
}

// With no task running, a click on Stop only raises StopRequested.
TEST_F(TaskFixture, StopSetsTheRequestOnly)
{
    StopRequested = false;
    Main().btnStop->SetEnabled(true);
    Main().btnStop->Click();
    EXPECT_TRUE(StopRequested);
}

TEST_F(TaskFixture, TheWorkedExampleOfTheFigures)
{
    // Arguments are done, total, packed, elapsed and kind. The position is 131068 * 100 div
    // 1000000 = 13. The speed divides by elapsed + 1 seconds: 131068 / 1024 / 2 = 63.99, shown as
    // 64.0 KB/s. The remaining time is 1 / 131068 * 1000000 - 1 = 6.63, which rounds to 7.
    const frame::TFigures f = ComputeFigures(131068, 1000000, 0, 1, TTaskKind::Encrypt);
    EXPECT_EQ(f.Position, 13);
    EXPECT_EQ(f.Elapsed, "Elapsed time : 1 s");
    EXPECT_EQ(f.Remaining, "Remaining time : 7 s");
    EXPECT_EQ(f.Speed, "Encryption speed : 64.0 KB/s");
    EXPECT_EQ(f.Rate, "");  // the label keeps its "100 %"
    EXPECT_EQ(ComputeFigures(131068, 1000000, 0, 1, TTaskKind::Decrypt).Speed, "Decryption speed : 64.0 KB/s");
}

TEST_F(TaskFixture, SpeedUnitsAndRounding)
{
    struct {
        std::int64_t Done;
        std::int32_t E;
        const char* Text;
    } const cases[] = {
        {4681011, 0, "4.5 MB/s"},    // 4571.3 KB/s
        {1048576, 0, "1.0 MB/s"},    // exactly 1024 KB/s
        {1048535, 0, "1024.0 KB/s"},  // 1023.96 KB/s stays in KB/s
        {0, 0, "0.0 KB/s"},
        {1024 * 10, 9, "1.0 KB/s"},
    };
    // The divisor is E + 1 seconds, so 10240 bytes with E = 9 give 1.0 KB/s. A value is shown in
    // MB/s only from 1024 KB/s before rounding.
    for (const auto& c : cases)
        EXPECT_EQ(frame::SpeedText(c.Done, c.E), c.Text) << c.Done;
}

TEST_F(TaskFixture, RemainingTimeRoundsHalvesToEven)
{
    // E / done * total - E = 1 / 2 * 7 - 1 = 2.5, and 1 / 2 * 9 - 1 = 3.5.
    EXPECT_EQ(ComputeFigures(2, 7, 0, 1, TTaskKind::Encrypt).Remaining, "Remaining time : 2 s");
    // 3.5 rounds up to 4, because 4 is the even neighbour.
    EXPECT_EQ(ComputeFigures(2, 9, 0, 1, TTaskKind::Encrypt).Remaining, "Remaining time : 4 s");
    // The first second: nothing elapsed, nothing remaining.
    const frame::TFigures f = ComputeFigures(32767, 1000000, 0, 0, TTaskKind::Encrypt);
    EXPECT_EQ(f.Elapsed, "Elapsed time : 0 s");
    EXPECT_EQ(f.Remaining, "Remaining time : 0 s");
}

TEST_F(TaskFixture, TheRatioOfTheCompressingTasks)
{
    // The rate is packed * 100 / done, rounded half to even. 25.5 becomes 26 and 12.5 becomes 12.
    EXPECT_EQ(ComputeFigures(1000, 1000, 255, 0, TTaskKind::CompressEncrypt).Rate, "Compressed to : 26 %");
    EXPECT_EQ(ComputeFigures(1000, 1000, 125, 0, TTaskKind::CompressEncrypt).Rate, "Compressed to : 12 %");  // 12.5
}

TEST_F(TaskFixture, EmptyDataGivesFiguresWithoutDividingByZero)
{
    // With nothing done and nothing in total, the position is 100 and the rate is 100 %. The 8
    // packed bytes are ignored rather than divided by zero.
    const frame::TFigures f = ComputeFigures(0, 0, 8, 0, TTaskKind::CompressEncrypt);
    EXPECT_EQ(f.Position, 100);
    EXPECT_EQ(f.Remaining, "Remaining time : 0 s");
    EXPECT_EQ(f.Rate, "Compressed to : 100 %");
    EXPECT_EQ(f.Speed, "Encryption speed : 0.0 KB/s");
    // A container without data bytes: done 0 of its 296 bytes.
    EXPECT_EQ(ComputeFigures(0, 296, 0, 3, TTaskKind::Decrypt).Remaining, "Remaining time : 0 s");
}

TEST_F(TaskFixture, ATaskAcrossMidnightCountsOn)
{
    // The seconds wrap at 86400: from 86399 to 1 is 2 s, and equal times give 0.
    EXPECT_EQ(frame::ElapsedSeconds(86399, 1), 2);
    EXPECT_EQ(frame::ElapsedSeconds(100, 100), 0);
    EXPECT_EQ(frame::ElapsedSeconds(100, 160), 60);
    // 86390 to 0 is 10 s. Half of the data done in 10 s leaves another 10 s.
    const frame::TFigures f = ComputeFigures(1000, 2000, 0, frame::ElapsedSeconds(86390, 0), TTaskKind::Encrypt);
    EXPECT_EQ(f.Elapsed, "Elapsed time : 10 s");
    EXPECT_EQ(f.Remaining, "Remaining time : 10 s");
}

TEST_F(TaskFixture, TheDecryptBarStopsShortOfTheEnd)
{
    // A plain container of 296 + 1000 bytes: 1000 * 100 div 1296 = 77.
    OptIncludePass = true;
    Encrypt(TOutputKind::Plain, kit::Pattern(1000), Work("p.kre"));
    std::vector<int> positions;
    // The 1000 bytes are a single chunk, so exactly one position is recorded.
    OnStep = [&](int) { positions.push_back(Main().ProgressBar1->Position()); };
    Steps = 0;
    TempDir into;
    Decrypt(Work("p.kre"), into.Path());
    EXPECT_EQ(positions, std::vector<int>{77});
    // After the task the bar returns to 0. A plain decryption shows a rate of 100 %.
    EXPECT_EQ(Main().ProgressBar1->Position(), 0);
    EXPECT_EQ(Main().lblRate->Caption(), "Compressed to : 100 %");
    EXPECT_EQ(Main().lblSpeed->Caption().rfind("Decryption speed : ", 0), 0u);
}

TEST_F(TaskFixture, BusyWhileTheLoopRuns)
{
    bool busy = false;
    // Takes the snapshot inside the loop, while the task is still busy. ExpectIdle checks the
    // state afterwards.
    OnStep = [&](int) {
        busy = !Main().btnEncrypt->Enabled() && !Main().btnTools->Enabled() && Main().btnStop->Enabled() &&
               Main().btnStatus->Enabled() && !Main().btnStart->Enabled() &&
               Main().PageControl1->ActivePage() == Main().tabStatus &&
               Main().lblTask->Caption() == "Task : Encrypting " + Work("input.bin");
    };
    Encrypt(TOutputKind::Plain, kit::Pattern(100), Work("o.kre"));
    EXPECT_TRUE(busy);
    ExpectIdle();
    // The figures stay; the Status page stays shown with Start disabled.
    EXPECT_EQ(Main().lblElapsed->Caption().rfind("Elapsed time : ", 0), 0u);
    EXPECT_EQ(Main().PageControl1->ActivePage(), Main().tabStatus);
    EXPECT_FALSE(Main().btnStart->Enabled());
    // After an encryption the job list selects its first entry.
    EXPECT_EQ(Main().lstJob->ItemIndex(), 0);
}

}  // namespace

namespace {

using namespace testutil;

TEST_F(TaskFixture, TheFiguresOfTheFirstAndTheLastChunkAreAlwaysShown)
{
    std::vector<int> positions;
    // 100000 bytes are four chunks, and the callback runs after each one.
    OnStep = [&](int) { positions.push_back(Main().ProgressBar1->Position()); };
    Encrypt(TOutputKind::Plain, kit::Pattern(100000), Work("o.kre"));
    ASSERT_EQ(positions.size(), 4u);  // the window's messages after every chunk
    EXPECT_EQ(positions.front(), 32);  // 32767 * 100 div 100000
    EXPECT_EQ(positions.back(), 100);
}

}  // namespace

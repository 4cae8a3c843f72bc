#pragma once
// The six file tasks as the tests run them: the main window of
// MainFormFixture in English, a scratch folder for inputs and outputs, a
// stand-in extractor module in the program's folder, and a hook where a task
// lets the window process its messages (to click Stop at a chosen chunk).
#include "ContainerKit.h"
#include "MainFormFixture.h"
#include "TempDir.h"
#include "Variabile.h"
#include "WorkFrame.h"
#include "WorkTasks.h"
#include "WorkTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace testutil {

// Names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::string& Folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Stands in for "extractor.dat" until the extractor is built: any bytes do,
// the tasks copy the module without looking into it.
inline Bytes StandInModule()
{
    Bytes b = kit::Pattern(3000);
    const char tag[] = "\x7f" "ELF stand-in extractor";
    std::copy(tag, tag + sizeof tag - 1, b.begin());
    return b;
}

// The encrypt task that the Start button picks for these options.
enum class TOutputKind { Plain, Compressed, Sfx, CompressedSfx };

inline void RunEncryptTask(TOutputKind Kind, const std::string& In, const std::string& Out)
{
    switch (Kind) {
    case TOutputKind::Plain: KR_EncryptFile(In, Out); break;
    case TOutputKind::Compressed: KR_CompressEncryptFile(In, Out); break;
    case TOutputKind::Sfx: KR_EncryptFileSfx(In, Out); break;
    case TOutputKind::CompressedSfx: KR_CompressEncryptFileSfx(In, Out); break;
    }
}

inline bool IsSfx(TOutputKind K) { return K == TOutputKind::Sfx || K == TOutputKind::CompressedSfx; }
inline bool IsCompressed(TOutputKind K) { return K == TOutputKind::Compressed || K == TOutputKind::CompressedSfx; }

class TaskFixture : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        SetEnglishTexts();
        WriteBytes(Folder / "extractor.dat", StandInModule());
        frame::SetPendingMessagesHook([this] {
            ++Steps;
            if (OnStep)
                OnStep(Steps);
        });
    }
    void TearDown() override
    {
        frame::SetPendingMessagesHook({});
        MainFormFixture::TearDown();
    }

    std::string Work(const std::string& Name) const { return Files / Name; }
    void SetPassword(const std::string& P) { Main().edtPassword->SetText(P); }
    std::string Password() { return Main().edtPassword->Text(); }
    const std::vector<std::string>& Log() { return Main().lstJob->Items().Lines(); }
    std::string LastLog() { return Log().empty() ? std::string() : Log().back(); }

    // Clicks Stop where the task processes its messages after chunk K (1-based).
    void StopAtStep(int K)
    {
        OnStep = [this, K](int Step) {
            if (Step == K)
                Main().btnStop->Click();
        };
    }

    // The window back in its idle state.
    void ExpectIdle()
    {
        EXPECT_TRUE(Main().btnEncrypt->Enabled());
        EXPECT_TRUE(Main().btnExit->Enabled());
        EXPECT_FALSE(Main().btnStop->Enabled());
        EXPECT_EQ(Main().lblTask->Caption(), "Task : Nothing to do");
        EXPECT_EQ(Main().ProgressBar1->Position(), 0);
        EXPECT_EQ(TaskCipher, nullptr);
    }

    // Encrypts Input into Out and answers the boxes queued before.
    void Encrypt(TOutputKind Kind, const Bytes& Input, const std::string& Out, const std::string& Pass = "secret",
                 const std::string& InName = "input.bin")
    {
        WriteBytes(Work(InName), Input);
        SetPassword(Pass);
        RunEncryptTask(Kind, Work(InName), Out);
    }

    // Decrypts a container into Into with this password.
    void Decrypt(const std::string& Container, const std::string& Into, const std::string& Pass = "secret")
    {
        SetPassword(Pass);
        KR_DecryptFile(Container, Into);
    }

    TempDir Files;  // inputs and outputs
    int Steps = 0;  // chunk steps seen
    std::function<void(int Step)> OnStep;
};

}  // namespace testutil

#pragma once
// The main window with a seam that also keeps what the scripted seam does
// not: each file dialog's filter and index, and the re-entry dialog's form
// (caption, prompt, text, length limit) while it was shown; a user's pick
// from a list. The Start button's task routines are replaced by recorders.
#include "MainFormFixture.h"
#include "MainStart.h"

#include <string>
#include <vector>

namespace testutil {

struct TSeenDialog {
    std::string Filter;
    int FilterIndex = 0;
    std::string FileName;
    bool DialogLive = false;  // OpenDlg or SaveDlg referred to the dialog meanwhile
};

struct TSeenQuery {
    std::string Caption, Prompt, Value;
    int MaxLength = 0;
};

class TRecordingInteraction : public TScriptedInteraction {
public:
    std::vector<TSeenDialog> Dialogs;
    std::vector<TSeenQuery> Queries;

    bool OpenFile(const TFileDialogRequest& Request, std::string& FileName) override
    {
        Dialogs.push_back({Request.Filter, Request.FilterIndex, Request.FileName, OpenDlg != nullptr});
        return TScriptedInteraction::OpenFile(Request, FileName);
    }
    bool SaveFile(const TFileDialogRequest& Request, std::string& FileName) override
    {
        Dialogs.push_back({Request.Filter, Request.FilterIndex, Request.FileName, SaveDlg != nullptr});
        return TScriptedInteraction::SaveFile(Request, FileName);
    }
    int ShowModal(const std::string& Caption, const std::function<int()>& RunModal, std::string* EditText) override
    {
        for (int i = 0; i < Application->ComponentCount(); ++i)
            if (auto* q = dynamic_cast<TPasswordQueryForm*>(Application->Components(i)))
                Queries.push_back(Seen(*q));
        return TScriptedInteraction::ShowModal(Caption, RunModal, EditText);
    }

private:
    static TSeenQuery Seen(TPasswordQueryForm& Q)
    {
        return {Q.Caption(), Q.lblPrompt->Caption(), Q.edtValue->Text(), Q.edtValue->MaxLength()};
    }
};

// Which task routine ran, with which paths.
struct TTaskRun {
    std::string Task, Input, Output;
};
inline std::vector<TTaskRun> TaskRuns;

// Entry Index picked from a drop-down list: the list shows it, then its
// change handler runs, as after a user's pick.
inline void UserPick(TFlatComboBox* Combo, int Index)
{
    Combo->SetItemIndex(Index);
    Combo->Change();
}

class RequestFixture : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // The scripted seam goes first, so the one it replaced comes back.
        Seam.reset();
        auto seam = std::make_unique<TRecordingInteraction>();
        Recorder = seam.get();
        Seam = std::move(seam);
        FSaved = StartTasks;
        TaskRuns.clear();
        StartTasks = {Record<0>, Record<1>, Record<2>, Record<3>, Record<4>};
    }
    void TearDown() override
    {
        StartTasks = FSaved;
        TaskRuns.clear();
        MainFormFixture::TearDown();
    }

    static constexpr const char* TaskNames[] = {"KR_EncryptFile", "KR_CompressEncryptFile", "KR_EncryptFileSfx",
                                                "KR_CompressEncryptFileSfx", "KR_DecryptFile"};

    TRecordingInteraction* Recorder = nullptr;

private:
    template <int N>
    static void Record(const std::string& Input, const std::string& Output)
    {
        TaskRuns.push_back({TaskNames[N], Input, Output});
    }
    TStartTasks FSaved{};
};

}  // namespace testutil

#pragma once
// The extractor's window and its decryption: it finds the container behind
// its own program image through the trailer, shows the stored name, takes the
// password and the output folder, and restores the file into that folder
// through the container library's data paths.
#include "Container.h"
#include "DataPath.h"

#include "Buttons.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "TFlatEditUnit.h"
#include "TFlatProgressBarUnit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* AOwner);

    TStaticText* lblFileName;
    TBevel* Bevel1;
    TLabel* Label1;
    TFlatEdit* edtPassword;
    TSpeedButton* SpeedButton2;  // Decrypt
    TLabel* Label2;
    TFlatEdit* edtOutDir;
    TSpeedButton* SpeedButton1;  // Browse...
    TFlatProgressBar* ProgressBar1;
    TLabel* Label3;

    void FormCreate(TComponent* Sender);
    void SpeedButton2Click(TComponent* Sender);
    void SpeedButton1Click(TComponent* Sender);
    void Label3Click(TComponent* Sender);

    // Restore the file that the self-decrypting program InputPath carries
    // into OutputFolder; every outcome is shown to the user here.
    void KR_DecryptFile(const std::string& InputPath, const std::string& OutputFolder);
    void KR_CompressDecryptFile(const std::string& InputPath, const std::string& OutputFolder);
    // The CRC-32 of a whole file (0 when it cannot be opened, or when the
    // window is closed meanwhile), read in pieces of 65521 bytes with the
    // window disabled.
    std::uint32_t FileCrc32(const std::string& FileName);

private:
    // The steps both readers share once the container has been read and
    // checked: output path, questions, output, key, check piece, data, CRC.
    void Restore(std::unique_ptr<TFileStream> Input, const kre::TContainerInfo& Info, const std::string& InputPath,
                 const std::string& OutputFolder);
    void SetBusy(bool Busy);
};

// Tests stand in for the user here: Hook runs where a restore lets the
// window process its pending messages, after each chunk (an empty hook: none).
void SetRestoreStepHook(std::function<void()> Hook);

// The progress bar's figure: Done x 100 div Payload; an empty payload is
// whole at once (100).
int ProgressPercent(std::int64_t Done, std::int64_t Payload);

extern TMainForm* MainForm;
// The header of the running attempt (and the one FormCreate shows).
extern kre::TContainerHeader TaskHeader;

// The maker's home page, which the product line names and opens.
inline constexpr const char* MakerHomePage = "https://kravelo.example/";

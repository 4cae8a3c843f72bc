// The Start button: the request checks, the password re-entry and the task chosen.
#include "Main.h"

void TMainForm::btnStartClick(TComponent* Sender) { (void)Sender; }

bool PasswordQuery(const std::string& Caption, const std::string& Prompt, std::string& Value)
{
    (void)Caption;
    (void)Prompt;
    (void)Value;
    return false;
}

void GetAverageCharSize(TCanvas* Canvas, TSize& Size)
{
    (void)Canvas;
    (void)Size;
}

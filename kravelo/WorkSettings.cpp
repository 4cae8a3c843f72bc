#include "WorkSettings.h"

#include "WorkTexts.h"

void LoadSettings()
{
    // No settings file: the interface in English, every option at its start value.
    SetEnglishTexts();
}

void SaveSettings() {}

#include "WorkSettings.h"

#include "Forms.h"
#include "IniFiles.h"
#include "Main.h"
#include "ProgramFolder.h"
#include "Variabile.h"
#include "WorkTexts.h"

#include <exception>
#include <vector>

namespace {

constexpr const char* SettingsName = "Kravelo.ini";

std::string SettingsPath() { return ProgramFolder() + SettingsName; }

enum class TKind { Boolean, Integer };

// One key of the file and the control that shows it.
struct TSettingKey {
    const char* Section;
    const char* Key;
    TKind Kind;
    TFlatCheckBox* TMainForm::*Box;     // Boolean keys
    TFlatComboBox* TMainForm::*List;    // integer keys
    int Count;                          // the entries an integer key may choose
};

// The fourteen keys, in the order in which both routines handle them.
const TSettingKey Keys[] = {
    {"Encoding", "Compress", TKind::Boolean, &TMainForm::chkEncCompress, nullptr, 0},
    {"Encoding", "Wipe", TKind::Boolean, &TMainForm::chkEncWipeInput, nullptr, 0},
    {"Encoding", "Test", TKind::Boolean, &TMainForm::chkEncTestOutput, nullptr, 0},
    {"Encoding", "SelfExtract", TKind::Boolean, &TMainForm::chkEncSelfExtract, nullptr, 0},
    {"Encoding", "IncludePass", TKind::Boolean, &TMainForm::chkIncludePass, nullptr, 0},
    {"Encoding", "IncludeCRC", TKind::Boolean, &TMainForm::chkIncludeCRC, nullptr, 0},
    {"Decoding", "Wipe", TKind::Boolean, &TMainForm::chkDecWipeInput, nullptr, 0},
    {"Decoding", "Test", TKind::Boolean, &TMainForm::chkDecTestOutput, nullptr, 0},
    {"Options", "Algorithm", TKind::Integer, nullptr, &TMainForm::edtAlgorithm, 6},
    {"Options", "CipherMode", TKind::Integer, nullptr, &TMainForm::edtCipherMode, 4},
    {"Options", "Language", TKind::Integer, nullptr, &TMainForm::edtLanguage, 2},
    {"Options", "Associate", TKind::Boolean, &TMainForm::chkAssociate, nullptr, 0},
    {"Options", "ShowHint", TKind::Boolean, &TMainForm::chkShowHint, nullptr, 0},
    {"Options", "SecureWipe", TKind::Boolean, &TMainForm::chk3PassWipe, nullptr, 0},
};

void ApplyKey(const TCustomIniFile& Ini, const TSettingKey& K)
{
    TMainForm& form = *MainForm;
    if (K.Kind == TKind::Boolean) {
        // A stored 1 runs the box's click handler, since every box starts unticked.
        (form.*K.Box)->SetChecked(Ini.ReadBool(K.Section, K.Key, false));
        return;
    }
    // A stored index outside the list comes back to the first entry, so that
    // the options always index the lists and a language is always applied.
    int index = Ini.ReadInteger(K.Section, K.Key, 0);
    if (index < 0 || index >= K.Count)
        index = 0;
    (form.*K.List)->SetItemIndex(index);
}

}  // namespace

void LoadSettings()
{
    TMainForm& form = *MainForm;
    const std::string path = SettingsPath();
    if (!FileExists(path)) {
        form.edtLanguage->SetItemIndex(0);
        form.edtAlgorithm->SetItemIndex(0);
        form.edtCipherMode->SetItemIndex(0);
        OptAlgorithm = 0;
        OptCipherMode = 0;
        SetEnglishTexts();
        return;
    }
    // One pass over the file, however large, for the fourteen keys.
    std::vector<TIniExtract::TName> names;
    for (const TSettingKey& k : Keys)
        names.push_back({k.Section, k.Key});
    const TIniExtract ini(path, names);
    for (const TSettingKey& k : Keys) {
        if (k.Box == &TMainForm::chkAssociate) {
            // The key store may refuse the association: the error is shown in
            // the standard box and the load goes on, so that the window opens
            // with every setting, its language and matching options.
            try {
                ApplyKey(ini, k);
            } catch (...) {
                Application->HandleException(std::current_exception());
            }
            continue;
        }
        ApplyKey(ini, k);
    }
    if (form.edtLanguage->ItemIndex() == 1)
        SetRomanianTexts();
    else
        SetEnglishTexts();
    OptAlgorithm = static_cast<std::uint8_t>(form.edtAlgorithm->ItemIndex());
    OptCipherMode = static_cast<std::uint8_t>(form.edtCipherMode->ItemIndex());
    OptSelfExtract = form.chkEncSelfExtract->Checked();
    OptSecureWipe = form.chk3PassWipe->Checked();
}

void SaveSettings()
{
    const TMainForm& form = *MainForm;
    // The whole file at once: written beside the old one and moved over it,
    // so that a crash or a full disk leaves the old settings, never none.
    std::string content;
    const char* section = "";
    for (const TSettingKey& k : Keys) {
        if (std::string(section) != k.Section) {
            section = k.Section;
            content += std::string("[") + section + "]\n";
        }
        const std::string value = k.Kind == TKind::Boolean ? ((form.*k.Box)->Checked() ? "1" : "0")
                                                           : std::to_string((form.*k.List)->ItemIndex());
        content += std::string(k.Key) + "=" + value + "\n";
    }
    // A folder or file that cannot be written keeps what it holds; nothing is said.
    SaveFileContents(SettingsPath(), content);
}

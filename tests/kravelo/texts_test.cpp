// The interface in two languages: the text table and every caption and hint
// of the main window, switched at run time through the language list.
#include "MainFormFixture.h"
#include "WorkTexts.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using testutil::MainFormFixture;

// One expected text: a control's name (in Messages, the decimal UiTexts key, read with std::stoul)
// and its English and Romanian form, both compared exactly.
struct TRow {
    const char* control;
    const char* english;
    const char* romanian;
};

// Expected Caption() of each control; every name must be a key of ControlsByName, or at() throws
// and ends the test. The leading and trailing spaces of check boxes and group boxes are part of
// the text.
const TRow Captions[] = {
        {"btnOptions", "Options", "Optiuni"},
        {"btnHelp", "Help", "Ajutor"},
        {"btnAbout", "About", "Despre"},
        {"btnExit", "Exit", "Iesire"},
        {"btnEncrypt", "Encrypt", "Cripteaza"},
        {"btnDecrypt", "Decrypt", "Decripteaza"},
        {"btnTools", "Tools", "Unelte"},
        {"btnStatus", "Status >>", "Stare >>"},
        {"Label4", "Select a file to encrypt, output file, enter password and press \"Encrypt !\"", "Selecteaza fisierul de criptat, fisierul de iesire si apasa \"Cripteaza !\""},
        {"Label2", "Input file", "Fisier de criptat"},
        {"Label3", "Output file", "Fisier iesire"},
        {"btnEncInput", "Browse...", "Deschide..."},
        {"btnEncOutput", "Browse...", "Deschide..."},
        {"btnDecInput", "Browse...", "Deschide..."},
        {"btnDecOutput", "Browse...", "Deschide..."},
        {"btnTempPath", "Browse...", "Deschide..."},
        {"GroupBox2", "  Quick options  ", "  Optiuni rapide  "},
        {"GroupBox6", "  Quick options  ", "  Optiuni rapide  "},
        {"chkEncCompress", "  Compress file before encrypting", "  Comprima fisierul de criptat"},
        {"chkEncWipeInput", "  Wipe input file", "  Sterge fisierul de intrare"},
        {"chkEncTestOutput", "  Test output file", "  Testeaza fisierul de iesire"},
        {"chkIncludePass", "  Include password check (insecure)", "  Include verificare parola"},
        {"chkIncludeCRC", "  Include CRC (insecure)", "  Include CRC"},
        {"chkEncSelfExtract", "  Build self-decrypt output files (exe)", "  Creeaza fisiere auto-decriptabile (exe)"},
        {"Label9", "Select a file to decrypt, output path, enter password and press \"Decrypt !\"", "Selecteaza fisierul de decriptat, directorul de iesire si apasa \"Decripteaza !\""},
        {"Label10", "File to decrypt", "Fisier de decriptat"},
        {"Label11", "Output path", "Director de iesire"},
        {"chkDecWipeInput", "  Wipe input file", "  Sterge fisier intrare"},
        {"chkDecTestOutput", "  Test output file", "  Testeaza fisier intrare"},
        {"GroupBox3", "  Tools  ", "  Unelte  "},
        {"GroupBox4", "  Algorithm  ", "  Algoritm  "},
        {"Label1", "Select algorithm", "Selecteaza algoritmul"},
        {"Label12", "Cipher mode", "Mod de criptare"},
        {"GroupBox5", "  Program  ", "  Program  "},
        {"Label7", "Language", "Limba"},
        {"btnUpdate", "Check for updates", "Verifica versiuni noi"},
        {"FlatRadioButton1", "Windows temp path", "Windows temp"},
        {"FlatRadioButton2", "Select path", "Selecteaza director"},
        {"chkAssociate", "  Associate *.kre files with Kravelo", "  Deschide fisierele *.kre cu Kravelo"},
        {"chkShowHint", "  Show hints (for beginners)", "  Arata mesaje ajutatoare (hints)"},
        {"chk3PassWipe", "  3 pass wiping (more secure, slower)", "  Stergere in 3 pasi (sigura)"},
        {"btnStop", "Stop", "Stop"},
        {"lblElapsed", "Elapsed time : 0 s", "Au trecut : 0 s"},
        {"lblRemaining", "Remaining time : 0 s", "Timp ramas : 0 s"},
        {"lblSpeed", "Encryption speed : 0 KB/s", "Viteza de criptare : 0 KB/s"},
        {"lblRate", "Compressed to : 100 %", "Compresat la : 100 %"},
        {"GroupBox1", "  Password  ", "  Parola  "},
        {"btnStart", "Encrypt !", "Cripteaza !"},
};

// Expected Hint() of each control; some Romanian hints span two lines joined by "\r\n", the only
// control characters EveryTextIsPlainAscii admits.
const TRow Hints[] = {
        {"btnEncrypt", "Use this tab to encrypt your files.", "Foloseste acest tab pentru a encripta fisiere."},
        {"btnDecrypt", "Use this tab to decrypt your files.", "Foloseste acest tab pentru a decripta fisiere."},
        {"btnTools", "Some useful plug-ins added to Kravelo", "Programele utile adaugate la Kravelo."},
        {"btnOptions", "Set some options for Kravelo.", "Optiuni legate de functionarea programului."},
        {"btnHelp", "Help is not present in this beta-release", "Ajutorul nu a fost implementat in aceasta versiune de test."},
        {"btnAbout", "Stuff about Kravelo, license and other things.", "Despre Kravelo, licenta si alte lucruri."},
        {"btnExit", "Leave Kravelo. Have a good day !", "Iesire din Kravelo. Va dorim o zi buna!"},
        {"btnStart", "Start encryption/decryption !", "Porneste criptarea/decriptarea !"},
        {"edtPassword", "Enter desired password in this field.", "Introduceti parola dorita in acest camp."},
        {"edtAlgorithm", "Select what encryption algorithm to use.", "Selectati algoritmul de criptare dorit."},
        {"edtCipherMode", "Select encryption mode. For maximal performance use cmCBC.", "Selectati modul de criptare dorit.\r\nPentru a obtine o viteza maxima de criptare folositi cmCBC."},
        {"chkAssociate", "Open KRE files by using Kravelo by default.", "Selectati aceasta optiune pentru a folosi implicit Kravelo la deschiderea fisierelor KRE."},
        {"chkShowHint", "Some useful hints for new users of this program.", "Cateva mesaje ajutatoare in lucrul cu Kravelo.\r\nDupa ce va obisnuiti cu programul, s-ar putea sa devina deranjante si le puteti dezactiva."},
        {"chk3PassWipe", "If you select this, wiped files cannot be recovered!", "Stergerea fisierelor se realizeaza folosind un algoritm foarte sigur.\r\nFISIERELE STERSE NU MAI POT FI RECUPERATE!"},
};

// A sample of UiTexts by key, not the whole table; key 18 is the overwrite question the task tests
// match in English.
const TRow Messages[] = {
    {"0", "Used memory : ", "Memorie folosita : "},
    {"1", "Encrypt", "Criptare"},
    {"6", "Encrypt !", "Cripteaza !"},
    {"8", "Please select a file to encrypt !", "Selectati fisierul de criptat !"},
    {"13", "Please reenter your password : ", "Reintroduceti parola : "},
    {"16", "Please select output path !", "Selectati directorul de iesire"},
    {"18", "Output file already exists - Overwrite?", "Fisierul de iesire exista - Suprascrieti?"},
    {"27", "Compressed to : ", "Compresat la : "},
    {"28", "No tasks to run", "Program in asteptare"},
};

// Pairs the member's name, as a string, with the member itself, so a map key cannot differ from
// the control it points at.
#define KR_CONTROL(name) {#name, F.name}

// Name-to-control lookup for the Captions and Hints rows, and the set of controls whose texts
// EveryTextIsPlainAscii checks; built anew on each call from F's members.
std::map<std::string, TControl*> ControlsByName(TMainForm& F)
{
    return {
        KR_CONTROL(FlatRadioButton1), KR_CONTROL(FlatRadioButton2), KR_CONTROL(GroupBox1), KR_CONTROL(GroupBox2),
        KR_CONTROL(GroupBox3), KR_CONTROL(GroupBox4), KR_CONTROL(GroupBox5), KR_CONTROL(GroupBox6),
        KR_CONTROL(Label1), KR_CONTROL(Label10), KR_CONTROL(Label11), KR_CONTROL(Label12), KR_CONTROL(Label2),
        KR_CONTROL(Label3), KR_CONTROL(Label4), KR_CONTROL(Label7), KR_CONTROL(Label9), KR_CONTROL(btnAbout),
        KR_CONTROL(btnDecInput), KR_CONTROL(btnDecOutput), KR_CONTROL(btnDecrypt), KR_CONTROL(btnEncInput),
        KR_CONTROL(btnEncOutput), KR_CONTROL(btnEncrypt), KR_CONTROL(btnExit), KR_CONTROL(btnHelp),
        KR_CONTROL(btnOptions), KR_CONTROL(btnStart), KR_CONTROL(btnStatus), KR_CONTROL(btnStop),
        KR_CONTROL(btnTempPath), KR_CONTROL(btnTools), KR_CONTROL(btnUpdate), KR_CONTROL(chk3PassWipe),
        KR_CONTROL(chkAssociate), KR_CONTROL(chkDecTestOutput), KR_CONTROL(chkDecWipeInput),
        KR_CONTROL(chkEncCompress), KR_CONTROL(chkEncSelfExtract), KR_CONTROL(chkEncTestOutput),
        KR_CONTROL(chkEncWipeInput), KR_CONTROL(chkIncludeCRC), KR_CONTROL(chkIncludePass), KR_CONTROL(chkShowHint),
        KR_CONTROL(edtAlgorithm), KR_CONTROL(edtCipherMode), KR_CONTROL(edtPassword), KR_CONTROL(lblElapsed),
        KR_CONTROL(lblRate), KR_CONTROL(lblRemaining), KR_CONTROL(lblSpeed),
    };
}

#undef KR_CONTROL

// Picks an entry of the language list as the user does.
void PickLanguage(TMainForm& F, int Index)
{
    // The index first, then Change(), so the list's change handler sees the new entry, as after a
    // user's pick.
    F.edtLanguage->SetItemIndex(Index);
    F.edtLanguage->Change();
}

void ExpectLanguage(TMainForm& F, bool Romanian)
{
    // Looked up by name so that a row naming a control not in the map fails loudly through at().
    const auto controls = ControlsByName(F);
    for (const TRow& r : Captions)
        EXPECT_EQ(controls.at(r.control)->Caption(), Romanian ? r.romanian : r.english) << r.control;
    for (const TRow& r : Hints)
        EXPECT_EQ(controls.at(r.control)->Hint(), Romanian ? r.romanian : r.english) << r.control << " hint";
    // Each Messages key is parsed from its string and used as an index into the global text table.
    for (const TRow& r : Messages)
        EXPECT_EQ(UiTexts[std::stoul(r.control)], Romanian ? r.romanian : r.english) << "key " << r.control;
    // Keys 0 to 28 are filled in either language and 29 to 39 left empty; for example key 28, "No
    // tasks to run", is the last filled one.
    for (std::size_t k = 0; k < 29; ++k)
        EXPECT_FALSE(UiTexts[k].empty()) << k;
    for (std::size_t k = 29; k < 40; ++k)
        EXPECT_TRUE(UiTexts[k].empty()) << k;
    // The implementer's texts: filled in both languages, different between them.
    for (TControl* c : {static_cast<TControl*>(F.Label5), static_cast<TControl*>(F.lblCoding),
                        static_cast<TControl*>(F.btnURL)})
        EXPECT_FALSE(c->Caption().empty());
    // The image hints are not tabled, so only their presence is checked here; their change between
    // languages is checked by the test itself.
    EXPECT_FALSE(F.Image1->Hint().empty());
    EXPECT_FALSE(F.Image2->Hint().empty());
    // The stored option follows the list index: 0 English, 1 Romanian.
    EXPECT_EQ(OptLanguage, Romanian ? 1 : 0);
}

// English at start, Romanian, back to English, then Romanian again with a page change, checking
// every tabled text at each step.
TEST_F(MainFormFixture, TheLanguageListSwitchesEveryCaptionAndHint)
{
    ExpectLanguage(Main(), false);
    // Taken before any switch so the Romanian pass can show they change and the English pass that
    // Label5 comes back.
    const std::string label5 = Main().Label5->Caption(), url = Main().btnURL->Caption();
    const std::string image1 = Main().Image1->Hint();
    // The status bar and Label6 are kept to show the switch leaves them as they were.
    const std::string status = Main().DownBar->Caption(), label6 = Main().Label6->Caption();
    // The Options page is opened first so the title bar shows a page title that the switch must
    // retranslate in place.
    Main().btnOptions->Click();

    // Index 1 is Romanian, as the list's item at index 1 shows below.
    PickLanguage(Main(), 1);
    ExpectLanguage(Main(), true);
    // The page title is retranslated at once, without a page change.
    EXPECT_EQ(Main().lblTopCaption->Caption(), "Optiuni");
    EXPECT_EQ(Main().btnStart->Caption(), "Cripteaza !");
    // The switch changes btnStart's caption but not its disabled state on the Options page.
    EXPECT_FALSE(Main().btnStart->Enabled());
    EXPECT_NE(Main().Label5->Caption(), label5);
    EXPECT_NE(Main().btnURL->Caption(), url);
    EXPECT_NE(Main().Image1->Hint(), image1);
    // What the routines leave alone.
    EXPECT_EQ(Main().DownBar->Caption(), status);
    EXPECT_EQ(Main().Label6->Caption(), label6);
    // List items are not translated: the language names and the algorithm names stay as they are.
    EXPECT_EQ(Main().edtLanguage->Items()[1], "Romana");
    EXPECT_EQ(Main().edtAlgorithm->Items()[0], "Twofish (max key size : 256 bits)");

    PickLanguage(Main(), 0);
    ExpectLanguage(Main(), false);
    EXPECT_EQ(Main().lblTopCaption->Caption(), "Options");
    EXPECT_EQ(Main().btnStart->Caption(), "Encrypt !");
    // Back in English, Label5 holds exactly its first text again.
    EXPECT_EQ(Main().Label5->Caption(), label5);

    // The next page change takes its title from the new language.
    PickLanguage(Main(), 1);
    // Opening another page after the switch takes both its title and btnStart's caption from the
    // new language.
    Main().btnDecrypt->Click();
    EXPECT_EQ(Main().lblTopCaption->Caption(), "Decriptare");
    EXPECT_EQ(Main().btnStart->Caption(), "Decripteaza !");
}

TEST_F(MainFormFixture, EveryTextIsPlainAscii)
{
    // Both languages are checked, since each switch fills every caption, hint and table text anew.
    for (const bool romanian : {false, true}) {
        PickLanguage(Main(), romanian ? 1 : 0);
        // Caption and Hint of each mapped control may hold printable ASCII and the "\r\n" line
        // breaks, nothing else.
        for (const auto& [name, control] : ControlsByName(Main()))
            for (const std::string& text : {control->Caption(), control->Hint()})
                for (const unsigned char ch : text)
                    EXPECT_TRUE(ch < 0x80 && (ch >= 0x20 || ch == '\r' || ch == '\n')) << name;
        // Table texts are held only below 0x80, so control characters are allowed here, unlike in
        // captions and hints.
        for (const std::string& t : UiTexts)
            for (const unsigned char ch : t)
                EXPECT_LT(ch, 0x80);
    }
}

}  // namespace

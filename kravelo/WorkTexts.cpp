/*
 * Switches every visible text between English and Romanian. Apply records the language in
 * OptLanguage and fills UiTexts with one column of Messages. If the main form exists, it then
 * writes the captions and hints from tables built from that form's controls. SetEnglishTexts and
 * SetRomanianTexts are the entry points. edtLanguageChange picks one of them from the list's index
 * and also sets the top caption, which neither table holds. UiTexts keys 23 to 27 are the prefixes
 * that the task frame joins with its progress figures.
 */
#include "WorkTexts.h"

#include "Main.h"
#include "Variabile.h"

#include <array>

namespace {

// The row count of Messages and the bound of Apply's loop; each row's position is its UiTexts key.
constexpr std::size_t MessageCount = 29;

// One UiTexts key in both languages; Apply copies exactly one of the two pointers into each key.
struct TMessage {
    const char* English;
    const char* Romanian;
};

// UiTexts keys 0 to 28; the trailing blanks of keys 0, 13 and 23 to 27 belong to the texts.
constexpr std::array<TMessage, MessageCount> Messages{{
    {"Used memory : ", "Memorie folosita : "},
    {"Encrypt", "Criptare"},
    {"Decrypt", "Decriptare"},
    {"Tools", "Unelte"},
    {"Options", "Optiuni"},
    {"About", "Despre"},
    {"Encrypt !", "Cripteaza !"},
    {"Decrypt !", "Decripteaza !"},
    {"Please select a file to encrypt !", "Selectati fisierul de criptat !"},
    {"Please select output file !", "Selectati fisierul de iesire !"},
    {"Input and output must not be the same !", "Fisierul de intrare trebuie sa fie diferit de cel de iesire !"},
    {"Please enter password !", "Nu ati introdus parola !"},
    {"Confirm", "Confirmare"},
    {"Please reenter your password : ", "Reintroduceti parola : "},
    {"Password retyped incorectly !", "Parola retiparita incorect !"},
    {"Please select a file to decrypt !", "Selectati fisierul de decriptat !"},
    {"Please select output path !", "Selectati directorul de iesire"},
    {"Help file not found! Try to reinstall Kravelo.",
     "Fisierul help nu este gasit. Incercati sa reinstalati Kravelo!"},
    {"Output file already exists - Overwrite?", "Fisierul de iesire exista - Suprascrieti?"},
    {"Input file doesn't exist !", "Fisierul de intrare selectat nu exista !"},
    {"Unable to open input file", "Eroare la deschiderea fisierului de intrare !"},
    {"Invalid input file type !", "Fisierul de decriptat nu este valid !"},
    {"Invalid password !", "Parola incorecta !"},
    {"Elapsed time : ", "Au trecut : "},
    {"Remaining time : ", "Timp ramas : "},
    {"Encryption speed : ", "Viteza de criptare : "},
    {"Decryption speed : ", "Viteza de decriptare : "},
    {"Compressed to : ", "Compresat la : "},
    {"No tasks to run", "Program in asteptare"},
}};

// A control and its text in each language; captions and hints use the same shape and differ only
// in the setter Apply calls.
struct TText {
    TControl* Control;
    const char* English;
    const char* Romanian;
};

// Built on each call, because it holds pointers to the controls of the form passed in, so Apply
// builds it only after checking that MainForm exists.
std::vector<TText> Captions(TMainForm& F)
{
    // The status labels here get their idle texts, which ChunkStep later replaces with the
    // Messages prefixes and figures; lblSpeed starts with the encryption prefix even before a
    // decrypt task.
    return {
        {F.btnOptions, "Options", "Optiuni"},
        {F.btnHelp, "Help", "Ajutor"},
        {F.btnAbout, "About", "Despre"},
        {F.btnExit, "Exit", "Iesire"},
        {F.btnEncrypt, "Encrypt", "Cripteaza"},
        {F.btnDecrypt, "Decrypt", "Decripteaza"},
        {F.btnTools, "Tools", "Unelte"},
        {F.btnStatus, "Status >>", "Stare >>"},
        {F.Label4, "Select a file to encrypt, output file, enter password and press \"Encrypt !\"",
         "Selecteaza fisierul de criptat, fisierul de iesire si apasa \"Cripteaza !\""},
        {F.Label2, "Input file", "Fisier de criptat"},
        {F.Label3, "Output file", "Fisier iesire"},
        {F.btnEncInput, "Browse...", "Deschide..."},
        {F.btnEncOutput, "Browse...", "Deschide..."},
        {F.btnDecInput, "Browse...", "Deschide..."},
        {F.btnDecOutput, "Browse...", "Deschide..."},
        {F.btnTempPath, "Browse...", "Deschide..."},
        {F.GroupBox2, "  Quick options  ", "  Optiuni rapide  "},
        {F.GroupBox6, "  Quick options  ", "  Optiuni rapide  "},
        {F.chkEncCompress, "  Compress file before encrypting", "  Comprima fisierul de criptat"},
        {F.chkEncWipeInput, "  Wipe input file", "  Sterge fisierul de intrare"},
        {F.chkEncTestOutput, "  Test output file", "  Testeaza fisierul de iesire"},
        {F.chkIncludePass, "  Include password check (insecure)", "  Include verificare parola"},
        {F.chkIncludeCRC, "  Include CRC (insecure)", "  Include CRC"},
        {F.chkEncSelfExtract, "  Build self-decrypt output files (exe)", "  Creeaza fisiere auto-decriptabile (exe)"},
        {F.Label9, "Select a file to decrypt, output path, enter password and press \"Decrypt !\"",
         "Selecteaza fisierul de decriptat, directorul de iesire si apasa \"Decripteaza !\""},
        {F.Label10, "File to decrypt", "Fisier de decriptat"},
        {F.Label11, "Output path", "Director de iesire"},
        {F.chkDecWipeInput, "  Wipe input file", "  Sterge fisier intrare"},
        {F.chkDecTestOutput, "  Test output file", "  Testeaza fisier intrare"},
        {F.GroupBox3, "  Tools  ", "  Unelte  "},
        {F.GroupBox4, "  Algorithm  ", "  Algoritm  "},
        {F.Label1, "Select algorithm", "Selecteaza algoritmul"},
        {F.Label12, "Cipher mode", "Mod de criptare"},
        {F.GroupBox5, "  Program  ", "  Program  "},
        {F.Label7, "Language", "Limba"},
        {F.btnUpdate, "Check for updates", "Verifica versiuni noi"},
        {F.FlatRadioButton1, "Windows temp path", "Windows temp"},
        {F.FlatRadioButton2, "Select path", "Selecteaza director"},
        {F.chkAssociate, "  Associate *.kre files with Kravelo", "  Deschide fisierele *.kre cu Kravelo"},
        {F.chkShowHint, "  Show hints (for beginners)", "  Arata mesaje ajutatoare (hints)"},
        {F.chk3PassWipe, "  3 pass wiping (more secure, slower)", "  Stergere in 3 pasi (sigura)"},
        {F.btnStop, "Stop", "Stop"},
        {F.lblElapsed, "Elapsed time : 0 s", "Au trecut : 0 s"},
        {F.lblRemaining, "Remaining time : 0 s", "Timp ramas : 0 s"},
        {F.lblSpeed, "Encryption speed : 0 KB/s", "Viteza de criptare : 0 KB/s"},
        {F.lblRate, "Compressed to : 100 %", "Compresat la : 100 %"},
        {F.GroupBox1, "  Password  ", "  Parola  "},
        {F.btnStart, "Encrypt !", "Cripteaza !"},
        // The About page's lines that name the maker and the author, and its web button.
        {F.Label5, "Kravelo is free software of the Kravelo project.",
         "Kravelo este un program gratuit al proiectului Kravelo."},
        {F.lblCoding, "Design and coding: the Kravelo developers",
         "Proiectare si programare: echipa Kravelo"},
        {F.btnURL, "Visit the Kravelo web page", "Vizitati pagina web Kravelo"},
    };
}

// Covers some controls that have no caption entry, such as the password field, the algorithm and
// mode lists and the two images, so they get a hint but no caption.
std::vector<TText> Hints(TMainForm& F)
{
    return {
        {F.btnEncrypt, "Use this tab to encrypt your files.", "Foloseste acest tab pentru a encripta fisiere."},
        {F.btnDecrypt, "Use this tab to decrypt your files.", "Foloseste acest tab pentru a decripta fisiere."},
        {F.btnTools, "Some useful plug-ins added to Kravelo", "Programele utile adaugate la Kravelo."},
        {F.btnOptions, "Set some options for Kravelo.", "Optiuni legate de functionarea programului."},
        {F.btnHelp, "Help is not present in this beta-release",
         "Ajutorul nu a fost implementat in aceasta versiune de test."},
        {F.btnAbout, "Stuff about Kravelo, license and other things.", "Despre Kravelo, licenta si alte lucruri."},
        {F.btnExit, "Leave Kravelo. Have a good day !", "Iesire din Kravelo. Va dorim o zi buna!"},
        {F.btnStart, "Start encryption/decryption !", "Porneste criptarea/decriptarea !"},
        {F.edtPassword, "Enter desired password in this field.", "Introduceti parola dorita in acest camp."},
        {F.edtAlgorithm, "Select what encryption algorithm to use.", "Selectati algoritmul de criptare dorit."},
        {F.edtCipherMode, "Select encryption mode. For maximal performance use cmCBC.",
         "Selectati modul de criptare dorit.\r\nPentru a obtine o viteza maxima de criptare folositi cmCBC."},
        {F.chkAssociate, "Open KRE files by using Kravelo by default.",
         "Selectati aceasta optiune pentru a folosi implicit Kravelo la deschiderea fisierelor KRE."},
        {F.chkShowHint, "Some useful hints for new users of this program.",
         "Cateva mesaje ajutatoare in lucrul cu Kravelo.\r\nDupa ce va obisnuiti cu programul, s-ar putea sa "
         "devina deranjante si le puteti dezactiva."},
        {F.chk3PassWipe, "If you select this, wiped files cannot be recovered!",
         "Stergerea fisierelor se realizeaza folosind un algoritm foarte sigur.\r\nFISIERELE STERSE NU MAI POT "
         "FI RECUPERATE!"},
        // The two logos.
        {F.Image1, "Double-click to visit the web site of the Linux kernel.",
         "Dublu-click pentru a vizita situl web al nucleului Linux."},
        {F.Image2, "Double-click to visit the Kravelo home page.",
         "Dublu-click pentru a vizita pagina web Kravelo."},
    };
}

// Only 1 selects Romanian; any other value gives English texts, while OptLanguage still stores the
// value as given.
void Apply(std::uint8_t Language)
{
    // Set first, so OptLanguage holds the choice even when the form does not exist yet; RunPlugin
    // passes OptLanguage to each plug-in.
    OptLanguage = Language;
    const bool ro = Language == 1;
    for (std::size_t k = 0; k < MessageCount; ++k)
        UiTexts[k] = ro ? Messages[k].Romanian : Messages[k].English;
    // Before the form exists, only UiTexts is filled and the control texts are left for a later
    // call.
    if (!MainForm)
        return;
    for (const TText& t : Captions(*MainForm))
        t.Control->SetCaption(ro ? t.Romanian : t.English);
    for (const TText& t : Hints(*MainForm))
        t.Control->SetHint(ro ? t.Romanian : t.English);
}

}  // namespace

void SetEnglishTexts() { Apply(0); }

void SetRomanianTexts() { Apply(1); }

void TMainForm::edtLanguageChange(TComponent* Sender)
{
    (void)Sender;
    // Index 0 is English and every other index Romanian; LoadSettings chooses Romanian only for
    // index 1, and its range check limits the list to 0 or 1, so both give the same result.
    if (edtLanguage->ItemIndex() == 0) {
        SetEnglishTexts();
        // lblTopCaption is in neither table, so a language change writes its Options title here,
        // in the chosen language.
        lblTopCaption->SetCaption("Options");
    } else {
        SetRomanianTexts();
        lblTopCaption->SetCaption("Optiuni");
    }
}

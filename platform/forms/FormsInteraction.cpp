#include "FormsInteraction.h"

#include "ChooserFilters.h"
#include "ControlWidget.h"
#include "FlatUtilitys.h"
#include "Forms.h"
#include "SecretMemory.h"
#include "ShlObj.h"
#include "StdCtrls.h"

#include <FL/Fl_Native_File_Chooser.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

namespace {

// The layout of a message box, in pixels.
constexpr int BoxMargin = 20;         // above the icon and the text; left of the icon
constexpr int IconSize = 32;
constexpr int CrossInset = 10;        // the error sign's arms, from the icon's edge
constexpr int CrossWidth = 4;
constexpr int SignFontSize = 22;      // the '?' and 'i'
constexpr int TextLeftWithIcon = 68;
constexpr int TextLeftPlain = 16;
constexpr int WrapWidth = 420;        // longer texts break into lines this wide
constexpr int TextRightMargin = 20;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;
constexpr int ButtonGap = 6;
constexpr int ButtonRowMargin = 32;   // the least room beside the row of buttons
constexpr int TextToButtons = 18;
constexpr int BottomMargin = 12;
constexpr int MinBoxWidth = 160;
constexpr int LabelSlack = 2;       // past the measured text, so that no letter is cut

// The icon of a box: a disc with a sign, as the desktop's boxes show them.
class TBoxIcon : public TControl {
public:
    TBoxIcon(TComponent* AOwner, TBoxKind Kind) : TControl(AOwner), FKind(Kind)
    {
        flbridge::NewWidget<Fl_Box>(this, IconSize, IconSize);
    }

    bool Paint() override
    {
        const Fl_Widget* w = Widget();
        const int x = w->x(), y = w->y();
        const bool error = FKind == TBoxKind::Error || FKind == TBoxKind::Exception;
        fl_color(error ? fl_rgb_color(0xD3, 0x2F, 0x2F) : fl_rgb_color(0x1E, 0x64, 0xC8));
        fl_pie(x, y, IconSize, IconSize, 0, 360);
        fl_color(FL_WHITE);
        if (error) {
            const int near = CrossInset, far = IconSize - CrossInset;
            fl_line_style(FL_SOLID | FL_CAP_ROUND, CrossWidth);
            fl_line(x + near, y + near, x + far, y + far);
            fl_line(x + far, y + near, x + near, y + far);
            fl_line_style(0);
        } else {
            fl_font(FL_HELVETICA_BOLD, SignFontSize);
            fl_draw(FKind == TBoxKind::Confirm ? "?" : "i", x, y, IconSize, IconSize, FL_ALIGN_CENTER, nullptr, 0);
        }
        return true;
    }

private:
    TBoxKind FKind;
};

std::string CurrentFolder()
{
    std::error_code ec;
    const std::string here = std::filesystem::current_path(ec).string();
    return ec ? std::string() : here;
}

bool HasIcon(TBoxKind Kind) { return Kind != TBoxKind::Plain; }

// A box's text may be a secret (a password a tool shows): every copy the
// box makes of it is in memory that is wiped before it is freed.
using kr::TSecretString;

// A word wider than Width (a long path, most often) cannot wrap at a space:
// it is broken into lines that fit, after a '/' where one is near the end
// of a line, else between characters.
TSecretString BreakLongWord(std::string_view Word, const TFont& Font, int Width)
{
    TSecretString out, line, longer;
    std::size_t at = 0;
    while (at < Word.size()) {
        // One character at a time (a stray byte counts as one).
        const std::size_t n = std::min(static_cast<std::size_t>(fl_utf8len1(Word[at])), Word.size() - at);
        const std::string_view ch = Word.substr(at, n);
        longer.assign(line).append(ch);
        if (!line.empty() && MeasureCaption(longer.c_str(), Font, 0, false).cx > Width) {
            const std::size_t slash = line.find_last_of('/');
            const std::size_t cut = slash != std::string::npos && slash + 1 < line.size() && slash >= line.size() / 2
                                        ? slash + 1
                                        : line.size();
            out.append(line, 0, cut).push_back('\n');
            line.erase(0, cut);
        }
        line.append(ch);
        at += n;
    }
    out.append(line);
    return out;
}

// The text with every word that is wider than Width broken into lines.
TSecretString BreakLongWords(std::string_view Text, const TFont& Font, int Width)
{
    TSecretString out, word;
    std::size_t start = 0;
    while (start <= Text.size()) {
        const std::size_t end = std::min(Text.find_first_of(" \n", start), Text.size());
        word.assign(Text.substr(start, end - start));
        if (MeasureCaption(word.c_str(), Font, 0, false).cx > Width)
            out.append(BreakLongWord(word, Font, Width));
        else
            out.append(word);
        if (end == Text.size())
            break;
        out += Text[end];
        start = end + 1;
    }
    return out;
}

std::string CasePattern(const std::string& Pattern)
{
    if (Pattern == "*.*" || Pattern == "*")
        return "*";
    std::string out;
    for (char ch : Pattern) {
        const auto u = static_cast<unsigned char>(ch);
        if (std::isalpha(u)) {
            const char set[] = {'[', static_cast<char>(std::toupper(u)), static_cast<char>(std::tolower(u)), ']'};
            out.append(set, sizeof set);
        } else {
            out += ch;
        }
    }
    return out;
}

std::vector<std::string> Split(const std::string& S, char Sep)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = S.find(Sep, start);
        parts.push_back(S.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

// One FLTK pattern for the ';'-separated ones of an entry.
std::string JoinPatterns(const std::vector<std::string>& Patterns)
{
    std::vector<std::string> each;
    for (const std::string& p : Patterns) {
        if (p.empty())
            continue;
        each.push_back(CasePattern(p));
        if (each.back() == "*")
            return std::string(1, '*');
    }
    if (each.empty())
        return std::string(1, '*');
    if (each.size() == 1)
        return each[0];
    std::string out(1, '{');
    for (std::size_t k = 0; k < each.size(); ++k) {
        if (k)
            out.push_back(',');
        out.append(each[k]);
    }
    out.push_back('}');
    return out;
}

}  // namespace

void InstallWindowedInteraction()
{
    if (!Application->HasInteraction())
        Application->AdoptInteraction(std::make_unique<TFormsInteraction>());
}

namespace {
std::vector<TChooserFilter> ChooserFilters(const std::string& Filter)
{
    std::vector<TChooserFilter> out;
    if (Filter.empty())
        return out;
    const std::vector<std::string> parts = Split(Filter, '|');
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2)
        out.push_back({parts[i], JoinPatterns(Split(parts[i + 1], ';'))});
    return out;
}
}  // namespace

std::string FltkFilter(const std::string& Filter)
{
    std::string out;
    for (const TChooserFilter& f : ChooserFilters(Filter)) {
        if (!out.empty())
            out += '\n';
        out += f.Name + '\t' + f.Pattern;
    }
    return out;
}

int TFormsInteraction::MessageBox(TBoxKind Kind, const std::string& Title, std::string_view Text)
{
    const std::vector<std::string>& buttons = BoxButtons(Kind);
    auto form = std::make_unique<TForm>(nullptr);
    form->SetCaption(Title);
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons(biSystemMenu);
    form->SetPosition(poScreenCenter);
    form->SetColor(clBtnFace);

    const bool icon = HasIcon(Kind);
    const int textLeft = icon ? TextLeftWithIcon : TextLeftPlain;
    const TSecretString text = BreakLongWords(Text, form->Font(), WrapWidth);
    // Once the box is down, FLTK's own copy of the last line it laid out.
    struct TForget {
        const TSecretString& Text;
        const TFont& Font;
        ~TForget() { ForgetLaidOutText(Text, Font); }
    } forget{text, form->Font()};
    TSize ts = MeasureCaption(text.c_str(), form->Font(), 0, false);
    // A text wider than a line wraps, and keeps wrapping at the width of its
    // widest line (which is below the wrap width).
    const bool wrap = ts.cx > WrapWidth;
    if (wrap)
        ts = MeasureCaption(text.c_str(), form->Font(), WrapWidth, false);
    const int count = static_cast<int>(buttons.size());
    const int rowWidth = count * ButtonWidth + (count - 1) * ButtonGap;
    const int bodyHeight = std::max(icon ? IconSize : 0, ts.cy);
    const int width = std::max(textLeft + ts.cx + TextRightMargin, rowWidth + ButtonRowMargin);
    const int height = BoxMargin + bodyHeight + TextToButtons + ButtonHeight + BottomMargin;
    form->SetClientWidth(std::max(width, MinBoxWidth));
    form->SetClientHeight(height);

    if (icon) {
        auto* i = new TBoxIcon(form.get(), Kind);
        i->SetParent(form.get());
        i->SetBounds(BoxMargin, BoxMargin, IconSize, IconSize);
    }
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    label->SetShowAccelChar(false);
    label->SetWordWrap(wrap);
    label->SetAutoSize(false);
    label->SetBounds(textLeft, BoxMargin + (bodyHeight - ts.cy) / 2, ts.cx + LabelSlack, ts.cy);
    label->SetCaption(text);

    static const int results[] = {mrYes, mrNo, mrCancel};
    int x = (form->ClientWidth() - rowWidth) / 2;
    const int y = height - BottomMargin - ButtonHeight;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* b = new TButton(form.get());
        b->SetParent(form.get());
        b->SetBounds(x, y, ButtonWidth, ButtonHeight);
        b->SetCaption(buttons[i]);
        const bool confirm = Kind == TBoxKind::Confirm;
        b->SetModalResult(confirm ? results[i] : mrOk);
        b->SetDefault(i == 0);
        b->SetCancel(!confirm || i + 1 == buttons.size());
        if (i == 0)
            form->SetActiveControl(b);
        x += ButtonWidth + ButtonGap;
    }
    const int result = form->ShowModal();
    // Closing a box with one button counts as that button.
    return Kind == TBoxKind::Confirm ? result : mrOk;
}

bool TFormsInteraction::ChooseFile(const TFileDialogRequest& Request, std::string& FileName, bool Save)
{
    Fl_Native_File_Chooser chooser;
    chooser.type(Save ? Fl_Native_File_Chooser::BROWSE_SAVE_FILE : Fl_Native_File_Chooser::BROWSE_FILE);
    const std::string title = !Request.Title.empty() ? Request.Title : (Save ? "Save As" : "Open");
    chooser.title(title.c_str());
    const std::string filter = FltkFilter(Request.Filter);
    if (!filter.empty()) {
        chooser.filter(filter.c_str());
        chooser.filter_value(std::max(0, Request.FilterIndex - 1));
    }
    // With no folder given the dialog starts in the current one, as the
    // desktop's dialogs of the class library do (GTK's would start in its
    // "Recently Used" list, where a typed path is not taken whole).
    const std::string folder = !Request.InitialDir.empty() ? Request.InitialDir : CurrentFolder();
    if (!folder.empty())
        chooser.directory(folder.c_str());
    if (!Request.FileName.empty())
        chooser.preset_file(Request.FileName.c_str());
    chooser.options(0);  // no overwrite question: the callers ask
    const TChooserFilters shown(ChooserFilters(Request.Filter), Request.FilterIndex - 1);
    if (chooser.show() != 0 || !chooser.filename() || !*chooser.filename())
        return false;
    FileName = chooser.filename();
    return true;
}

bool TFormsInteraction::OpenFile(const TFileDialogRequest& Request, std::string& FileName)
{
    return ChooseFile(Request, FileName, false);
}

bool TFormsInteraction::SaveFile(const TFileDialogRequest& Request, std::string& FileName)
{
    return ChooseFile(Request, FileName, true);
}

bool TFormsInteraction::BrowseForFolder(const std::string& Title, std::string& Folder)
{
    Fl_Native_File_Chooser chooser;
    chooser.type(Fl_Native_File_Chooser::BROWSE_DIRECTORY);
    chooser.title(Title.c_str());
    // As for files: the current folder when none is given, so that a typed
    // path is taken whole.
    const std::string start = !Folder.empty() ? Folder : CurrentFolder();
    if (!start.empty())
        chooser.directory(start.c_str());
    if (chooser.show() != 0 || !chooser.filename() || !*chooser.filename())
        return false;
    Folder = FolderWithoutSeparator(chooser.filename());
    return true;
}

int TFormsInteraction::ShowModal(const std::string&, const std::function<int()>& RunModal, std::string*)
{
    return RunModal ? RunModal() : mrCancel;
}

std::intptr_t TFormsInteraction::ShellOpen(const std::string& Verb, const std::string& Target)
{
    return Previous().ShellOpen(Verb, Target);
}

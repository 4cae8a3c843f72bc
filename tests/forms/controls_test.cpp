// Property and event rules of the controls, without a window on the screen.
#include "Buttons.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "FormsTest.h"
#include "StdCtrls.h"
#include "TFlatCheckBoxUnit.h"
#include "TFlatComboBoxUnit.h"
#include "TFlatEditUnit.h"
#include "TFlatListBoxUnit.h"
#include "TFlatProgressBarUnit.h"
#include "TFlatRadioButtonUnit.h"
#include "TFlatSpeedButtonUnit.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Each control is owned by and parented on the form and placed at L,T0 with an 80 by 20 default
// size.
template <class T>
T* Make(TForm* Form, int L = 0, int T0 = 0, int W = 80, int H = 20)
{
    auto* c = new T(Form);
    c->SetParent(Form);
    c->SetBounds(L, T0, W, H);
    return c;
}

struct FormFixture : ::testing::Test {
    // A fresh ownerless form per test, deleted by the unique_ptr when the test ends.
    std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
};

}  // namespace

using CheckBox = FormFixture;

// Each step sets Checked from code (or toggles as the user) and says how many
// times OnClick has run by then and what the handler saw.
TEST_F(CheckBox, SettingCheckedRunsOnClickOnlyOnChange)
{
    auto* box = Make<TFlatCheckBox>(form.get());
    std::vector<bool> seen;
    box->OnClick = [&](TComponent* s) { seen.push_back(static_cast<TFlatCheckBox*>(s)->Checked()); };
    // A user step toggles through the callback and ignores value; expected is every Checked value
    // the handler has seen so far, not just this step's.
    struct Step {
        bool user;
        bool value;
        std::vector<bool> expected;
    };
    const Step steps[] = {
        {false, false, {}},                         // same value: nothing
        {false, true, {true}},                      // stored first, then the handler
        {false, true, {true}},                      // same again: nothing
        {true, false, {true, false}},               // a user's toggle
        {true, false, {true, false, true}},         // and back
        {false, false, {true, false, true, false}}, // code clears it
    };
    for (const Step& s : steps) {
        if (s.user)
            UserInput(box);
        else
            box->SetChecked(s.value);
        EXPECT_EQ(seen, s.expected);
        // Checked must match the last value the handler saw, or false before any: after the fourth
        // step, {true, false} means unchecked.
        EXPECT_EQ(box->Checked(), s.expected.empty() ? false : s.expected.back());
    }
}

TEST_F(CheckBox, ExceptionFromCodeReachesTheCaller)
{
    // While seam lives, boxes are recorded in seam.Calls; an exception from code must reach the
    // caller without one.
    TScriptedInteraction seam;
    auto* box = Make<TFlatCheckBox>(form.get());
    box->OnClick = [](TComponent*) { throw Exception("registry value cannot be written"); };
    EXPECT_THROW(box->SetChecked(true), Exception);
    EXPECT_TRUE(box->Checked());  // stored before the handler ran
    EXPECT_TRUE(seam.Calls.empty());
}

TEST_F(FormFixture, ExceptionFromUserInputGoesToTheStandardBox)
{
    TScriptedInteraction seam;
    // One OK answer is queued for the exception box the first click must raise.
    seam.QueueBox(mrOk);
    auto* button = Make<TFlatSpeedButton>(form.get());
    int after = 0;
    button->OnClick = [&](TComponent*) {
        throw Exception("Stream write error");
        ++after;
    };
    // The exception stops inside the input path: it is shown in a box and the handler's later
    // lines do not run.
    EXPECT_NO_THROW(UserInput(button));
    ASSERT_EQ(seam.Calls.size(), 1u);
    EXPECT_EQ(seam.Calls[0].Box, TBoxKind::Exception);
    EXPECT_EQ(seam.Calls[0].Text, "Stream write error.");
    EXPECT_EQ(after, 0);
    // The program goes on: the next click runs the handler again.
    seam.QueueBox(mrOk);
    EXPECT_NO_THROW(UserInput(button));
    EXPECT_EQ(seam.Calls.size(), 2u);

    // The box closes the message with a period only when its last character
    // sorts above one.
    const std::pair<const char*, const char*> texts[] = {
        {"Stream read error", "Stream read error."},
        {"Failed to set data for 'Kravelo'", "Failed to set data for 'Kravelo'"},
        {"Invalid input file type !", "Invalid input file type !"},
        {"Done.", "Done."},
        {"Range (0-9)", "Range (0-9)"},
        {"Size 4/", "Size 4/."},
    };
    // From the table: messages ending in 'r' or '/' gain a period, while those ending in a quote,
    // '!', '.' or ')' are shown as thrown.
    for (const auto& [thrown, shown] : texts) {
        button->OnClick = [thrown](TComponent*) { throw Exception(thrown); };
        seam.QueueBox(mrOk);
        UserInput(button);
        EXPECT_EQ(seam.Calls.back().Text, shown);
    }
}

TEST_F(FormFixture, UnexpectedBoxInsideAHandlerReachesTheTest)
{
    TScriptedInteraction seam;  // nothing queued
    auto* button = Make<TButton>(form.get());
    // With no answer queued the box cannot be shown, so its EUnexpectedInteraction is not turned
    // into the standard box but leaves UserInput carrying the box text.
    button->OnClick = [](TComponent*) { Interaction().MessageBox(TBoxKind::Error, "Error", "Unable to open input file"); };
    try {
        UserInput(button);
        FAIL() << "no exception";
    } catch (const EUnexpectedInteraction& e) {
        EXPECT_NE(std::string(e.what()).find("Unable to open input file"), std::string::npos);
    }
}

TEST_F(FormFixture, RadioButtonsOfAGroup)
{
    auto* a = Make<TFlatRadioButton>(form.get());
    auto* b = Make<TFlatRadioButton>(form.get());
    auto* other = Make<TFlatRadioButton>(form.get());
    // other is moved to group 1, while a and b stay together in the group they were made with.
    other->SetGroupIndex(1);
    std::vector<std::string> log;
    a->OnClick = [&](TComponent*) { log.push_back("a"); };
    b->OnClick = [&](TComponent*) { log.push_back("b"); };
    other->OnClick = [&](TComponent*) { log.push_back("other"); };

    a->SetChecked(true);
    other->SetChecked(true);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "other"}));
    UserInput(a);  // the selected one clicked again: nothing
    EXPECT_EQ(log.size(), 2u);
    UserInput(b);  // becomes selected: clears a, not the other group
    EXPECT_EQ(log.back(), "b");
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(other->Checked());
    b->SetChecked(false);  // clearing from code runs nothing
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FALSE(b->Checked());
}

TEST_F(FormFixture, ComboBoxIndexFromCodeAndFromTheUser)
{
    auto* combo = Make<TFlatComboBox>(form.get());
    combo->Items().Assign({"Cipher Block Chaining ( CBC )", "Cipher Feedback Old ( CFB 8 bit )", "Cipher Feedback ( CFB )",
                           "Output Feedback ( OFB )"});
    int changes = 0;
    combo->OnChange = [&](TComponent* s) {
        ++changes;
        // The only user pick below is entry 2, so every OnChange must see index 2.
        EXPECT_EQ(static_cast<TFlatComboBox*>(s)->ItemIndex(), 2);
    };
    struct Case {
        int set;
        int index;
        const char* text;
    };
    // Out-of-range indices, 4 just past the last and 255, give -1 and an empty text just as -1
    // does, rather than clamping.
    const Case cases[] = {{0, 0, "Cipher Block Chaining ( CBC )"}, {3, 3, "Output Feedback ( OFB )"}, {4, -1, ""},
                          {-1, -1, ""}, {255, -1, ""}, {1, 1, "Cipher Feedback Old ( CFB 8 bit )"}};
    for (const Case& c : cases) {
        combo->SetItemIndex(c.set);
        EXPECT_EQ(combo->ItemIndex(), c.index) << c.set;
        EXPECT_EQ(combo->Text(), c.text);
    }
    EXPECT_EQ(changes, 0);  // code runs no handler
    UserPick(combo, 2);
    EXPECT_EQ(changes, 1);
    UserPick(combo, 2);  // the same entry again is no change
    EXPECT_EQ(changes, 1);
    // After the pick the index is 2, which the two new entries no longer hold, so it reads -1.
    combo->Items().Assign({"English", "Romana"});  // the index no longer held
    EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(FormFixture, EditChangeOnEveryChangeOfTheText)
{
    auto* edit = Make<TFlatEdit>(form.get());
    std::vector<std::string> seen;
    edit->OnChange = [&](TComponent* s) { seen.push_back(static_cast<TFlatEdit*>(s)->Text()); };
    // Unlike the combo box, setting the text from code runs OnChange, though only when the text
    // differs.
    edit->SetText("C:/out/data.kre");
    edit->SetText("C:/out/data.kre");  // the same text: no change
    UserType(edit, "C:/out/data.bin");
    edit->SetText("");
    EXPECT_EQ(seen, (std::vector<std::string>{"C:/out/data.kre", "C:/out/data.bin", ""}));

    edit->SetPasswordChar('*');
    edit->SetMaxLength(255);
    edit->SetReadOnly(true);
    EXPECT_EQ(edit->PasswordChar(), '*');
    EXPECT_EQ(edit->MaxLength(), 255);
    EXPECT_TRUE(edit->ReadOnly());
    // After ReadOnly, setting the text from code still changes it, and SelectAll leaves the text
    // as it was.
    edit->SetText("secret");
    edit->SelectAll();
    EXPECT_EQ(edit->Text(), "secret");
}

TEST(ProgressBar, PositionStaysInRange)
{
    TFlatProgressBar bar(nullptr);
    struct Case {
        int set, expected;
    };
    // Position is held within 0 and Max, 100 here by default: 101 reads 100 and -5 reads 0.
    for (const Case& c : {Case{13, 13}, Case{100, 100}, Case{101, 100}, Case{-5, 0}, Case{0, 0}}) {
        bar.SetPosition(c.set);
        EXPECT_EQ(bar.Position(), c.expected) << c.set;
    }
    bar.SetMax(50);
    // Lowering Max to 50 bounds later positions too: 80 reads 50.
    bar.SetPosition(80);
    EXPECT_EQ(bar.Position(), 50);
}

TEST_F(FormFixture, ListBoxKeepsEveryLineAndSelectsAny)
{
    auto* list = Make<TFlatListBox>(form.get());
    for (int i = 0; i < 300; ++i)
        list->Items().Add("Encryption OK >> /home/user/file" + std::to_string(i) + "@b");
    EXPECT_EQ(list->Items().Count(), 300);
    EXPECT_EQ(list->ItemIndex(), -1);
    list->SetItemIndex(list->Items().Count() - 1);  // beyond the first 256 lines too
    EXPECT_EQ(list->ItemIndex(), 299);
    list->Items().Add("Decryption OK >> /x");
    EXPECT_EQ(list->ItemIndex(), 299);  // adding keeps the selection
    list->SetItemIndex(7);
    EXPECT_EQ(list->ItemIndex(), 7);
    // An index past the end clears the selection to -1 instead of keeping 7.
    list->SetItemIndex(1000);
    EXPECT_EQ(list->ItemIndex(), -1);
    EXPECT_EQ(list->Items()[5], "Encryption OK >> /home/user/file5@b");
}

TEST_F(FormFixture, PagesChangeFromCodeAndRunOnShow)
{
    auto* pages = Make<TPageControl>(form.get(), 120, 96, 465, 222);
    std::vector<std::string> log;
    TTabSheet* sheets[3];
    // Tabs are hidden and each handler captures i by value, so the log names the sheet; the sheets
    // are owned by the form.
    for (int i = 0; i < 3; ++i) {
        sheets[i] = new TTabSheet(form.get());
        sheets[i]->SetPageControl(pages);
        sheets[i]->SetTabVisible(false);
        sheets[i]->OnShow = [&log, i](TComponent*) { log.push_back("show" + std::to_string(i)); };
        sheets[i]->OnHide = [&log, i](TComponent*) { log.push_back("hide" + std::to_string(i)); };
    }
    EXPECT_EQ(pages->ActivePageIndex(), -1);
    pages->SetActivePageIndex(2);
    pages->SetActivePageIndex(2);  // already shown: nothing
    pages->SetActivePage(sheets[0]);
    pages->SetActivePageIndex(7);  // none
    // Traced: index 2 shows 2; 2 again logs nothing; sheet 0 shows 0 before hiding 2; 7 hides 0
    // and leaves no page.
    EXPECT_EQ(log, (std::vector<std::string>{"show2", "show0", "hide2", "hide0"}));
    pages->SetActivePageIndex(1);
    EXPECT_TRUE(sheets[1]->Visible());
    EXPECT_FALSE(sheets[0]->Visible());
    // A page fills the page control.
    EXPECT_EQ(sheets[1]->Width(), 465);
    EXPECT_EQ(sheets[1]->Height(), 222);
    EXPECT_EQ(sheets[1]->PageIndex(), 1);
    // Deleting the active sheet removes it from the control: no active page, two left.
    delete sheets[1];
    EXPECT_EQ(pages->ActivePage(), nullptr);
    EXPECT_EQ(pages->PageCount(), 2);
}

TEST_F(FormFixture, ListViewSelectionAndHitTest)
{
    auto* images = new TImageList(form.get());
    images->SetWidth(24);
    images->SetHeight(24);
    auto* view = Make<TListView>(form.get(), 0, 0, 445, 150);
    view->SetLargeImages(images);
    for (const char* name : {"Shredder", "Hex viewer", "Calculator"}) {
        TListItem* item = view->Items().Add();
        item->SetCaption(name);
        item->SetImageIndex(0);
    }
    EXPECT_EQ(view->Selected(), nullptr);
    // With 24-pixel large icons the first item lies at the top left, while 440,145, near the
    // bottom right of the 445 by 150 view, hits none.
    EXPECT_EQ(view->GetItemAt(5, 5), view->Items()[0]);
    EXPECT_EQ(view->GetItemAt(440, 145), nullptr);
    view->Items()[1]->SetSelected(true);
    EXPECT_EQ(view->Selected(), view->Items()[1]);
    EXPECT_EQ(view->Selected()->Index(), 1);
    // Deleting the selected item leaves nothing selected rather than moving the selection to a
    // neighbour.
    view->Items().Delete(1);
    EXPECT_EQ(view->Selected(), nullptr);
    EXPECT_EQ(view->Items().Count(), 2);
}

TEST_F(FormFixture, ChildrenArePlacedWithinTheirParents)
{
    auto* group = Make<TGroupBox>(form.get(), 112, 328, 481, 49);
    auto* edit = new TFlatEdit(form.get());
    edit->SetParent(group);
    edit->SetBounds(8, 16, 369, 21);
    // Widget coordinates are absolute: the group at 112,328 plus the edit's 8,16 gives 120,344,
    // and moving the group to 100 gives 108 while Left stays 8.
    EXPECT_EQ(edit->Widget()->x(), 120);
    EXPECT_EQ(edit->Widget()->y(), 344);
    group->SetLeft(100);  // moving the parent moves the child
    EXPECT_EQ(edit->Widget()->x(), 108);
    EXPECT_EQ(edit->Left(), 8);

    // Aligned children: a bottom strip and the rest.
    auto* panel = Make<TPanel>(form.get(), 0, 0, 575, 58);
    panel->SetBevelInner(bvLowered);
    auto* bottom = new TLabel(form.get());
    bottom->SetParent(panel);
    bottom->SetAutoSize(false);
    bottom->SetHeight(30);
    bottom->SetAlign(alBottom);
    // A 2-pixel inset on each side of the panel is expected: the 30-high strip sits at 58-2-30 =
    // 26 and is 575-4 = 571 wide.
    EXPECT_EQ(bottom->Top(), 58 - 2 - 30);
    EXPECT_EQ(bottom->Left(), 2);
    EXPECT_EQ(bottom->Width(), 575 - 4);
}

TEST_F(FormFixture, GraphicControlsStayUnderWindowedOnes)
{
    auto* pages = Make<TPageControl>(form.get(), 120, 96, 465, 222);
    auto* shape = Make<TShape>(form.get(), 112, 64, 481, 257);  // made later
    auto* label = Make<TLabel>(form.get(), 120, 72);
    Fl_Group* win = form->ChildGroup();
    // FLTK draws a group's children in order, so the shape, made after the page control, must sit
    // earlier in the list to be drawn beneath it.
    EXPECT_LT(win->find(shape->Widget()), win->find(pages->Widget()));
    EXPECT_LT(win->find(shape->Widget()), win->find(label->Widget()));  // graphic ones keep their order
    EXPECT_LT(win->find(label->Widget()), win->find(pages->Widget()));
}

TEST_F(FormFixture, ParentDestroysItsChildren)
{
    auto* panel = Make<TPanel>(form.get());
    auto* inner = new TFlatEdit(form.get());  // owned by the form, shown on the panel
    inner->SetParent(panel);
    inner->SetFocus();
    // inner is owned by the form but parented on the panel; deleting the panel also destroys it,
    // so the form owns two fewer, and the focus it held is cleared.
    const int owned = form->ComponentCount();
    delete panel;
    EXPECT_EQ(form->ComponentCount(), owned - 2);
    EXPECT_EQ(form->ActiveControl(), nullptr);
}

TEST_F(FormFixture, HintsOnlyWhileTheFormShowsThem)
{
    auto* button = Make<TFlatSpeedButton>(form.get());
    button->SetHint("Leave Kravelo. Have a good day !");
    auto* edit = Make<TFlatEdit>(form.get());
    edit->SetHint("Selectati modul de criptare dorit.\r\nPentru a obtine o viteza maxima de criptare folositi cmCBC.");
    // Tooltips are set only while the form shows hints; the edit's CR LF reaches FLTK as a single
    // LF, and turning hints off clears them.
    EXPECT_EQ(button->Widget()->tooltip(), nullptr);
    form->SetShowHint(true);
    ASSERT_NE(button->Widget()->tooltip(), nullptr);
    EXPECT_STREQ(button->Widget()->tooltip(), "Leave Kravelo. Have a good day !");
    EXPECT_STREQ(edit->Widget()->tooltip(),
                 "Selectati modul de criptare dorit.\nPentru a obtine o viteza maxima de criptare folositi cmCBC.");
    form->SetShowHint(false);
    EXPECT_EQ(edit->Widget()->tooltip(), nullptr);
}

TEST_F(FormFixture, FocusFollowsSetFocusWhereItCan)
{
    auto* a = Make<TFlatEdit>(form.get());
    auto* b = Make<TFlatListBox>(form.get());
    auto* label = Make<TLabel>(form.get());
    a->SetFocus();
    EXPECT_TRUE(a->Focused());
    b->SetFocus();
    EXPECT_TRUE(b->Focused());
    EXPECT_FALSE(a->Focused());
    label->SetFocus();  // a label takes no focus
    EXPECT_TRUE(b->Focused());
    a->SetEnabled(false);
    a->SetFocus();  // nor a disabled control
    EXPECT_TRUE(b->Focused());
}

TEST_F(FormFixture, DisabledFormTakesNoInput)
{
    auto* button = Make<TButton>(form.get());
    int clicks = 0;
    button->OnClick = [&](TComponent*) { ++clicks; };
    form->SetEnabled(false);
    EXPECT_FALSE(form->Enabled());
    // Each of push, release, key and shortcut returns 0, unhandled, while the form is disabled,
    // and the handler never runs.
    for (int e : {FL_PUSH, FL_RELEASE, FL_KEYBOARD, FL_SHORTCUT})
        EXPECT_EQ(button->Widget()->handle(e), 0);
    EXPECT_EQ(clicks, 0);
    form->SetEnabled(true);
    EXPECT_TRUE(form->Enabled());
}

TEST_F(FormFixture, ButtonModalResultAndKeys)
{
    auto* ok = Make<TButton>(form.get());
    auto* cancel = Make<TButton>(form.get());
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    int clicks = 0;
    ok->OnClick = [&](TComponent*) { ++clicks; };
    // A click on a button with a ModalResult sets the form's ModalResult and still runs OnClick;
    // cancel has no handler and only sets mrCancel.
    UserInput(ok);
    EXPECT_EQ(form->ModalResult(), mrOk);
    EXPECT_EQ(clicks, 1);
    UserInput(cancel);
    EXPECT_EQ(form->ModalResult(), mrCancel);
}

TEST(Label, AutoSizeFollowsTheCaption)
{
    TForm form(nullptr);
    auto* label = Make<TLabel>(&form, 8, 8, 10, 10);
    label->SetCaption("Please reenter your password : ");
    const int w = label->Width();
    // The long caption must widen the 10-pixel bounds Make set, past 50.
    EXPECT_GT(w, 50);
    label->SetCaption("Short");
    EXPECT_LT(label->Width(), w);
    // With AutoSize off, the width stays where "Short" left it even for the long caption.
    label->SetAutoSize(false);
    label->SetCaption("Please reenter your password : ");
    EXPECT_LT(label->Width(), w);
}

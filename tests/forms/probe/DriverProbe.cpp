// A small program on the window layer for the driver's own test: built
// from the public units only, started the way the programs start. Its
// title reports what the user did.
#include "Dialogs.h"
#include "Forms.h"
#include "FormsInteraction.h"
#include "StdCtrls.h"
#include "TFlatEditUnit.h"

namespace {

// A form whose title reports what the user did: one flat edit and four buttons, each setting the
// caption when clicked.
class TProbeForm : public TForm {
public:
    explicit TProbeForm(TComponent* AOwner) : TForm(AOwner)
    {
        SetCaption("Driver probe");
        SetBorderStyle(bsSingle);
        SetBounds(100, 100, 340, 80);
        // First in the tab order and made the active control below, so typing at start goes to the
        // edit.
        Edit = Add<TFlatEdit>(10, 10, 200, 21);
        Edit->SetTabOrder(0);
        Button("Go", 10, [this] { SetCaption("Typed: " + Edit->Text()); });
        Button("Open", 90, [this] {
            TOpenDialog dialog(this);
            dialog.Filter = "Text files (*.txt)|*.TXT|All files (*.*)|*.*";
            // The caption shows the chosen file name, or "Open cancelled" when Execute returns
            // false.
            SetCaption(dialog.Execute() ? "Opened: " + dialog.FileName : std::string("Open cancelled"));
        });
        Button("Box", 170, [this] {
            MessageDlg("A box of the probe", mtInformation, mbOK, 0);
            // Set only once MessageDlg has returned.
            SetCaption("Box closed");
        });
        Button("Quit", 250, [this] { Close(); });
        SetActiveControl(Edit);
    }

    TFlatEdit* Edit = nullptr;

private:
    // T0 is the top, since T names the type; the control is owned by and placed on this form.
    template <class T>
    T* Add(int L, int T0, int W, int H)
    {
        auto* c = new T(this);
        c->SetParent(this);
        c->SetBounds(L, T0, W, H);
        return c;
    }
    void Button(const std::string& Caption, int Left, std::function<void()> Run)
    {
        // Every button sits in one row at top 42; callers space them 80 apart.
        auto* b = Add<TButton>(Left, 42, 75, 25);
        b->SetCaption(Caption);
        b->OnClick = [Run = std::move(Run)](TComponent*) { Run(); };
    }
};

}  // namespace

int main()
{
    InstallWindowedInteraction();
    Application->Initialize();
    Application->SetTitle("Driver probe");
    TProbeForm* form = nullptr;
    Application->CreateForm(form);
    Application->Run();
    return 0;
}

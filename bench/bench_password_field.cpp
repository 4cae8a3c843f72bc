// A key typed into a password field, after pastes of growing size: goal,
// a key costs the same after a paste of 16 MiB as after none, since the
// field's room stops at what the field can hold (255 characters at 4 bytes
// each here), however much a paste brings.
#include "FlBridge.h"
#include "Forms.h"
#include "TFlatEditUnit.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void Deliver(Fl_Widget* W, int Event, int Keysym, char* Text, int Length)
{
    Fl::e_keysym = Keysym;
    Fl::e_state = 0;
    Fl::e_text = Text;
    Fl::e_length = Length;
    W->handle(Event);
    Fl::e_text = nullptr;
    Fl::e_length = 0;
}

void BM_PasswordKeyAfterPaste(benchmark::State& State)
{
    auto form = std::make_unique<TForm>(nullptr);
    auto* edit = new TFlatEdit(form.get());
    edit->SetParent(form.get());
    edit->SetPasswordChar('*');
    edit->SetMaxLength(255);
    Fl_Widget* w = edit->Widget();
    std::string pasted(static_cast<std::size_t>(State.range(0)), 'k');
    if (!pasted.empty())
        Deliver(w, FL_PASTE, 0, pasted.data(), static_cast<int>(pasted.size()));
    edit->SetText(std::string(100, 'p'));
    char key[] = "a";
    char none[] = "";
    for (auto _ : State) {
        Deliver(w, FL_KEYBOARD, 'a', key, 1);
        Deliver(w, FL_KEYBOARD, FL_BackSpace, none, 0);
    }
    State.SetItemsProcessed(State.iterations() * 2);
    edit->SetText("");
}
BENCHMARK(BM_PasswordKeyAfterPaste)->Name("PasswordField/KeyAfterPaste")->Arg(0)->Arg(1 << 20)->Arg(16 << 20);

}  // namespace

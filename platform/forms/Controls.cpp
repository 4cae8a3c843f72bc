/*
 * Implements the base controls: TControl keeps position, caption, colour, font, visibility and
 * focus state and mirrors them onto an FLTK widget, and TWinControl keeps the child list and the
 * FLTK group that holds the children's widgets. SetParent links a child through InsertControl,
 * copies inherited colour and font, then lets the parent's Realign place it or places its widget
 * itself. Positions are stored relative to the parent and turned into window coordinates by
 * AbsLeft and AbsTop when UpdateWidgetBounds resizes the widget. Colour and font changes flow down
 * to children that inherit them, and TControlStrings calls OnChange after each change to its
 * lines.
 */
#include "Controls.h"

#include "ControlWidget.h"
#include "Forms.h"

#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>

#include <algorithm>

// ---- TControlStrings ----------------------------------------------------------

const std::string& TControlStrings::Strings(int Index) const
{
    // Valid indexes are 0..Count()-1; anything else throws EInvalidOperation naming the index.
    if (Index < 0 || Index >= Count())
        throw EInvalidOperation("List index out of bounds (" + std::to_string(Index) + ")");
    return FLines[static_cast<std::size_t>(Index)];
}

void TControlStrings::Changed()
{
    if (OnChange)
        OnChange();
}

void TControlStrings::SetStrings(int Index, const std::string& S)
{
    // A bad index throws here, before the line is stored, so nothing changes and OnChange does not
    // run.
    Strings(Index);  // bounds check
    FLines[static_cast<std::size_t>(Index)] = S;
    Changed();
}

int TControlStrings::Add(const std::string& S)
{
    FLines.push_back(S);
    Changed();
    return Count() - 1;
}

void TControlStrings::Insert(int Index, const std::string& S)
{
    // Insert also accepts Count(), which appends: with 3 lines, index 3 adds a fourth.
    if (Index < 0 || Index > Count())
        throw EInvalidOperation("List index out of bounds (" + std::to_string(Index) + ")");
    FLines.insert(FLines.begin() + Index, S);
    Changed();
}

void TControlStrings::Delete(int Index)
{
    Strings(Index);
    FLines.erase(FLines.begin() + Index);
    Changed();
}

void TControlStrings::Clear()
{
    FLines.clear();
    Changed();
}

int TControlStrings::IndexOf(const std::string& S) const
{
    // Gives the first matching line, or -1.
    const auto it = std::find(FLines.begin(), FLines.end(), S);
    return it == FLines.end() ? -1 : static_cast<int>(it - FLines.begin());
}

void TControlStrings::Assign(const std::vector<std::string>& Lines)
{
    // The whole list is replaced and OnChange runs once, not once per line.
    FLines = Lines;
    Changed();
}

// ---- TControl -----------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FNative(std::make_unique<flbridge::TNative>())
{
    // FFontFromParent tells a copy from the parent apart from a change by the program; only the
    // latter turns ParentFont off.
    FFont.OnChange = [this] {
        if (!FFontFromParent)
            FParentFont = false;
        FontChanged();
    };
}

TControl::~TControl()
{
    // The form is told first, while ParentForm can still walk FParent; a form itself skips this.
    if (!FIsForm)
        if (TForm* f = ParentForm())
            f->ControlGone(this);
    if (FParent)
        FParent->RemoveControl(this);
    FParent = nullptr;
    // Deleted after RemoveControl has taken the widget out of the parent's group.
    delete FNative->Widget;
    SecureZero(FCaption.data(), FCaption.size());
}

flbridge::TNative& TControl::Native() const { return *FNative; }
flbridge::TWidgetRef TControl::Widget() const { return FNative->Widget; }

void TControl::Adopt(const flbridge::TWidgetRef& W, int AWidth, int AHeight)
{
    // Only the stored bounds change here; the widget is placed later by UpdateWidgetBounds.
    AttachWidget(W);
    SetBoundsQuiet(0, 0, AWidth, AHeight);
}

void TControl::AttachWidget(const flbridge::TWidgetRef& W)
{
    FNative->Widget = W;
    // The control is stored as the widget's user data, which InsertControl reads back to find
    // windowed siblings.
    W->callback(flbridge::ControlCallback, this);
    W->color(flbridge::ToFl(FColor));
}

TForm* TControl::ParentForm() const
{
    const TControl* c = this;
    while (c && !c->FIsForm)
        c = c->FParent;
    // Walks up until a form or the top; a chain with no form gives null.
    return c ? static_cast<TForm*>(const_cast<TControl*>(c)) : nullptr;
}

void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == FParent)
        return;
    if (AParent) {
        // The new parent must have a child group, and walking up from it must not reach this
        // control, so a control cannot become a child of its own descendant.
        if (!AParent->ChildGroup())
            throw EInvalidOperation("Control cannot hold other controls");
        for (const TControl* p = AParent; p; p = p->FParent)
            if (p == this)
                throw EInvalidOperation("A control cannot be its own parent");
    }
    // Leaving the old parent first keeps a control in one FControls list at most.
    if (FParent)
        FParent->RemoveControl(this);
    FParent = AParent;
    // A null parent only detaches; nothing is realigned or placed.
    if (!AParent)
        return;
    AParent->InsertControl(this);
    if (FParentFont)
        ParentFontChanged(AParent->Font());
    if (FParentColor)
        ParentColorChanged(AParent->Color());
    // Tooltips depend on the form's ShowHint, and the form may now differ, so the hints of this
    // control and all its descendants are applied again.
    HintsChanged();
    if (auto* w = dynamic_cast<TWinControl*>(this))
        w->ForEachChild([](TControl* c) { c->HintsChanged(); }, true);
    // An aligned control is placed by its parent; any other keeps its own bounds in the new
    // parent.
    if (FAlign != alNone)
        AParent->Realign();
    else
        UpdateWidgetBounds();
}

int TControl::AbsLeft() const
{
    int x = 0;
    // Sums offsets up to, not including, the form: a button at 10 in a panel at 20 on a form is at
    // 30.
    for (const TControl* c = this; c && !c->FIsForm; c = c->FParent)
        x += c->FLeft;
    return x;
}

int TControl::AbsTop() const
{
    int y = 0;
    for (const TControl* c = this; c && !c->FIsForm; c = c->FParent)
        y += c->FTop;
    return y;
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    FLeft = ALeft;
    FTop = ATop;
    // Negative sizes are clamped to 0.
    FWidth = std::max(0, AWidth);
    FHeight = std::max(0, AHeight);
    // For an aligned control the parent's Realign overwrites what alignment decides; an alTop
    // control, for example, keeps only the requested height.
    if (FParent && FAlign != alNone)
        FParent->Realign();
    else
        UpdateWidgetBounds();
}

void TControl::UpdateWidgetBounds()
{
    if (!FNative->Widget)
        return;
    // Invalidating before and after the resize repaints both the old and the new area.
    Invalidate();  // the old place
    FNative->Widget->resize(AbsLeft(), AbsTop(), FWidth, FHeight);
    BoundsChanged();
    // A windowed control's children are placed again, as their window coordinates follow this one.
    if (auto* w = dynamic_cast<TWinControl*>(this))
        w->Realign();
    Invalidate();
}

void TControl::SetBoundsQuiet(int ALeft, int ATop, int AWidth, int AHeight)
{
    // Stores without moving the widget; Realign moves all widgets once every child has its place.
    FLeft = ALeft;
    FTop = ATop;
    FWidth = std::max(0, AWidth);
    FHeight = std::max(0, AHeight);
}

void TControl::SetAlign(TAlign Value)
{
    if (Value == FAlign)
        return;
    FAlign = Value;
    // Without a parent the alignment is stored and applies once SetParent realigns.
    if (FParent)
        FParent->Realign();
}

void TControl::SetCaption(std::string_view Value)
{
    if (Value == FCaption)
        return;
    // Wiped in place, so that neither its heap block nor the object's own
    // short-text buffer keeps the old text.
    SecureZero(FCaption.data(), FCaption.size());
    FCaption.assign(Value);
    CaptionChanged();
}

void TControl::CaptionChanged() { Invalidate(); }

void TControl::SetHint(const std::string& Value)
{
    FHint = Value;
    ApplyHint();
}

void TControl::HintsChanged() { ApplyHint(); }

void TControl::ApplyHint()
{
    if (!FNative->Widget)
        return;
    const TForm* f = ParentForm();
    // A tooltip appears only on a form with ShowHint on and a non-empty hint; null clears any
    // tooltip.
    const bool on = f && f->ShowHint() && !FHint.empty();
    FNative->Widget->copy_tooltip(on ? flbridge::TooltipText(FHint).c_str() : nullptr);
}

void TControl::SetEnabled(bool Value)
{
    if (Value == FEnabled)
        return;
    FEnabled = Value;
    if (FNative->Widget) {
        if (Value)
            FNative->Widget->activate();
        else
            FNative->Widget->deactivate();
    }
    Invalidate();
}

void TControl::SetVisible(bool Value)
{
    if (Value == FVisible)
        return;
    FVisible = Value;
    if (FNative->Widget) {
        // The area is invalidated before hiding, while the widget still covers it.
        Invalidate();
        if (Value)
            FNative->Widget->show();
        else
            FNative->Widget->hide();
    }
    // Realign skips hidden controls, so aligned siblings take up or give back the space.
    if (FParent && FAlign != alNone)
        FParent->Realign();
}

bool TControl::Showing() const
{
    // The form's own visibility is not checked.
    for (const TControl* c = this; c && !c->FIsForm; c = c->FParent)
        if (!c->FVisible)
            return false;
    return true;
}

void TControl::SetColor(TColor Value)
{
    // ParentColor is turned off even when the colour does not change.
    FParentColor = false;
    if (Value == FColor)
        return;
    FColor = Value;
    ColorChanged();
}

void TControl::SetParentColor(bool Value)
{
    FParentColor = Value;
    if (Value && FParent)
        ParentColorChanged(FParent->Color());
}

void TControl::ParentColorChanged(TColor C)
{
    // Ignored when the control does not inherit its colour or already has it.
    if (!FParentColor || C == FColor)
        return;
    FColor = C;
    ColorChanged();
}

void TControl::ColorChanged()
{
    if (FNative->Widget)
        FNative->Widget->color(flbridge::ToFl(FColor));
    Invalidate();
}

void TControl::SetParentFont(bool Value)
{
    FParentFont = Value;
    if (Value && FParent)
        ParentFontChanged(FParent->Font());
}

void TControl::ParentFontChanged(const TFont& F)
{
    if (!FParentFont)
        return;
    // The flag is set around the copy, so that if the copy fires the font's OnChange the handler
    // keeps ParentFont on.
    FFontFromParent = true;
    FFont = F;
    FFontFromParent = false;
}

void TControl::FontChanged() { Invalidate(); }

bool TControl::CanFocus() const
{
    // The control must be windowed, have a widget that accepts focus, be visible and enabled up
    // through every parent below the form, and be on a form.
    if (!IsWindowed() || !FNative->Widget || !FNative->Widget->visible_focus())
        return false;
    for (const TControl* c = this; c && !c->FIsForm; c = c->FParent)
        if (!c->FVisible || !c->FEnabled)
            return false;
    return ParentForm() != nullptr;
}

void TControl::SetFocus()
{
    if (!CanFocus())
        return;
    TForm* f = ParentForm();
    // CanFocus has checked that ParentForm is not null.
    f->SetActiveControl(this);
}

bool TControl::Focused() const
{
    const TForm* f = ParentForm();
    return f && f->ActiveControl() == this;
}

void TControl::GotFocus()
{
    if (TForm* f = ParentForm())
        f->ControlFocused(this);
    FocusChanged();
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseEnter(bool Inside) { FMouseInside = Inside; }

void TControl::Invalidate()
{
    if (!FNative->Widget)
        return;
    // A form redraws its whole window; any other control damages only its own rectangle, and only
    // once its window is shown.
    if (FIsForm) {
        FNative->Widget->redraw();
        return;
    }
    Fl_Window* win = FNative->Widget->window();
    if (win && win->shown())
        win->damage(FL_DAMAGE_ALL, FNative->Widget->x(), FNative->Widget->y(), FNative->Widget->w(), FNative->Widget->h());
}

// ---- TWinControl --------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

flbridge::TGroupRef TWinControl::ChildGroup() const { return Native().Group; }
void TWinControl::SetChildGroup(const flbridge::TGroupRef& G) { Native().Group = G; }

TWinControl::~TWinControl() { DestroyControls(); }

void TWinControl::DestroyControls()
{
    // FDestroying stops RemoveControl from invalidating a parent that is going away.
    FDestroying = true;
    // Each child's destructor calls RemoveControl, which takes it out of FControls, so the loop
    // ends once all are deleted.
    while (!FControls.empty())
        delete FControls.back();  // each leaves the list
}

void TWinControl::InsertControl(TControl* C)
{
    FControls.push_back(C);
    Fl_Group* g = Native().Group;
    Fl_Widget* w = C->Widget();
    if (!g || !w)
        return;
    if (C->IsWindowed()) {
        g->add(w);
        return;
    }
    // Controls without a window of their own are drawn under the windowed
    // ones, whatever the order of creation.
    int at = g->children();
    // Finds the first windowed child, through the user data AttachWidget set. With group children
    // [label, edit, button], a new label goes in at index 1, before the edit.
    for (int i = 0; i < g->children(); ++i) {
        const auto* sibling = static_cast<const TControl*>(g->child(i)->user_data());
        if (sibling && sibling->IsWindowed()) {
            at = i;
            break;
        }
    }
    g->insert(*w, at);
}

void TWinControl::RemoveControl(TControl* C)
{
    FControls.erase(std::remove(FControls.begin(), FControls.end(), C), FControls.end());
    if (Native().Group && C->Widget())
        Native().Group->remove(C->Widget());
    // No repaint is asked for while the parent destroys its children.
    if (!FDestroying)
        Invalidate();
}

void TWinControl::ForEachChild(const std::function<void(TControl*)>& F, bool Deep)
{
    // Iterates over a copy, so F may add or remove children without breaking the loop.
    const std::vector<TControl*> copy = FControls;
    for (TControl* c : copy) {
        F(c);
        if (Deep)
            if (auto* w = dynamic_cast<TWinControl*>(c))
                w->ForEachChild(F, true);
    }
}

int TWinControl::TabOrder() const
{
    const TWinControl* p = Parent();
    if (!p)
        return -1;
    // Counts the windowed siblings before this one: with [label, edit, this] the tab order is 1.
    int n = 0;
    for (const TControl* c : p->FControls) {
        if (c == this)
            return n;
        if (c->IsWindowed())
            ++n;
    }
    return -1;
}

void TWinControl::SetTabOrder(int Value)
{
    TWinControl* p = Parent();
    // Without a parent or a child group nothing changes.
    if (!p || !p->Native().Group)
        return;
    auto& list = p->FControls;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Insert before the Value-th windowed sibling.
    auto at = list.end();
    int n = 0;
    for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)->IsWindowed() && n++ == Value) {
            at = it;
            break;
        }
    list.insert(at, this);
    // FLTK's keyboard navigation follows the order of the group's children;
    // the windowed ones come last, in tab order.
    for (TControl* c : list)
        if (c->IsWindowed() && c->Widget()) {
            // Removing and adding each windowed widget in list order moves them all to the end of
            // the group, in tab order.
            p->Native().Group->remove(c->Widget());
            p->Native().Group->add(c->Widget());
        }
}

void TWinControl::Realign()
{
    // Passes run in the order top, bottom, left, right, client, each cutting its share from r. In
    // a 300 by 200 control, an alTop child 30 high and an alLeft child 50 wide leave {50, 30, 300,
    // 200} for alClient; every alClient child gets that same rectangle.
    TRect r = AlignRect();
    auto place = [](TControl* c, int l, int t, int w, int h) {
        c->SetBoundsQuiet(l, t, w, h);
    };
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient})
        for (TControl* c : FControls) {
            if (c->Align() != pass || !c->Visible())
                continue;
            switch (pass) {
            case alTop:
                place(c, r.Left, r.Top, r.Width(), c->Height());
                r.Top += c->Height();
                break;
            case alBottom:
                place(c, r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
                r.Bottom -= c->Height();
                break;
            case alLeft:
                place(c, r.Left, r.Top, c->Width(), r.Height());
                r.Left += c->Width();
                break;
            case alRight:
                place(c, r.Right - c->Width(), r.Top, c->Width(), r.Height());
                r.Right -= c->Width();
                break;
            default:
                place(c, r.Left, r.Top, r.Width(), r.Height());
                break;
            }
        }
    // Only now are the widgets moved; for windowed children UpdateWidgetBounds realigns their own
    // children in turn.
    for (TControl* c : FControls)
        c->UpdateWidgetBounds();
}

void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    const TColor c = Color();
    // Children with ParentColor off ignore the call.
    for (TControl* child : FControls)
        child->ParentColorChanged(c);
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    // Children with ParentFont off ignore the call.
    for (TControl* child : FControls)
        child->ParentFontChanged(Font());
}

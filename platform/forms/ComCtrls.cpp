/*
 * Implements page controls, tab sheets and an icon-style list view on top of FLTK groups. A
 * TPageControl keeps raw pointers to its sheets in FPages and one active sheet; a sheet joins or
 * leaves through SetPageControl, which calls AddPage and RemovePage, and only the active sheet is
 * made visible. A TListView owns its TListItems, which owns each TListItem through unique_ptr;
 * items call back into their view to redraw and to drop a stale selection through ItemGone.
 * CellRect computes the grid that painting, hit testing and arrow-key movement all use.
 */
#include "ComCtrls.h"

#include "ControlWidget.h"
#include "FlatUtilitys.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <algorithm>

// ---- TPageControl -------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner)
{
    // The group becomes the child group, which SetParent requires before any sheet can be placed
    // on this control.
    SetChildGroup(flbridge::NewWidget<Fl_Group>(this, 289, 193, false));
}

// The sheets are destroyed after this body, by the control part: they must
// not report back to a page control that is already half gone.
TPageControl::~TPageControl()
{
    // Clearing each back pointer makes the sheet's destructor skip RemovePage, and clearing FPages
    // and FActive leaves no pointer to a sheet about to be freed.
    for (TTabSheet* page : FPages)
        page->FPageControl = nullptr;
    FPages.clear();
    FActive = nullptr;
}

bool TPageControl::Paint()
{
    const Fl_Widget* w = Widget();
    FillRect(w->x(), w->y(), w->w(), w->h(), Color());
    return true;
}

void TPageControl::AddPage(TTabSheet* Page)
{
    FPages.push_back(Page);
    // A new page starts hidden; it appears only once SetActivePage picks it.
    Page->SetVisible(false);
}

void TPageControl::RemovePage(TTabSheet* Page)
{
    // Removing the active page leaves none shown, and no OnHide or OnShow runs.
    std::erase(FPages, Page);
    if (FActive == Page)
        FActive = nullptr;
}

void TPageControl::SetActivePage(TTabSheet* Page)
{
    // Reselecting the shown page does nothing, and a sheet of another page control (or of none) is
    // ignored; null hides the current page.
    if (Page == FActive || (Page && Page->PageControl() != this))
        return;
    TTabSheet* old = FActive;
    FActive = Page;
    // The new page is shown and its OnShow runs before the old page is hidden and its OnHide runs.
    if (Page) {
        Page->SetVisible(true);
        if (Page->OnShow)
            Page->OnShow(Page);
    }
    if (old) {
        old->SetVisible(false);
        if (old->OnHide)
            old->OnHide(old);
    }
}

int TPageControl::ActivePageIndex() const
{
    const auto it = std::find(FPages.begin(), FPages.end(), FActive);
    return it == FPages.end() ? -1 : static_cast<int>(it - FPages.begin());
}

void TPageControl::SetActivePageIndex(int Index)
{
    // An index outside 0..PageCount()-1 passes null, so the current page is hidden; for example -1
    // with three pages shows none.
    SetActivePage(Index >= 0 && Index < PageCount() ? FPages[static_cast<std::size_t>(Index)] : nullptr);
}

// ---- TTabSheet ----------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner)
{
    SetChildGroup(flbridge::NewWidget<Fl_Group>(this, 281, 165, false));
}

TTabSheet::~TTabSheet()
{
    // A sheet destroyed before its control takes itself out of it, clearing ActivePage if it was
    // the shown one.
    if (FPageControl)
        FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value)
{
    if (Value == FPageControl)
        return;
    // Leaving the old control first keeps a sheet in one FPages list at most; the new control's
    // AddPage hides the sheet.
    if (FPageControl)
        FPageControl->RemovePage(this);
    FPageControl = Value;
    if (Value)
        Value->AddPage(this);
    SetAlign(alClient);  // a page fills its control
    // SetAlign runs before SetParent, so SetParent finds alClient and realigns the new page
    // control around the sheet; a null Value detaches the sheet from any parent.
    SetParent(Value);
}

int TTabSheet::PageIndex() const
{
    if (!FPageControl)
        return -1;
    for (int i = 0; i < FPageControl->PageCount(); ++i)
        if (FPageControl->Pages(i) == this)
            return i;
    return -1;
}

bool TTabSheet::Paint()
{
    const Fl_Widget* w = Widget();
    FillRect(w->x(), w->y(), w->w(), w->h(), Color());
    return true;
}

// ---- TListItem / TListItems ---------------------------------------------------

void TListItem::SetCaption(const std::string& Value)
{
    // Each setter stores the value and asks the owning view to redraw.
    FCaption = Value;
    FOwner->Invalidate();
}

void TListItem::SetImageIndex(int Value)
{
    FImageIndex = Value;
    FOwner->Invalidate();
}

int TListItem::Index() const { return FOwner->Items().IndexOf(this); }
bool TListItem::Selected() const { return FOwner->Selected() == this; }

void TListItem::SetSelected(bool Value)
{
    // Deselecting clears the view's selection only if this item holds it, so SetSelected(false) on
    // another item leaves the selection alone.
    if (Value)
        FOwner->SetSelected(this);
    else if (Selected())
        FOwner->SetSelected(nullptr);
}

TListItem* TListItems::Add()
{
    // The raw new is needed because TListItem's constructor is private and only TListItems, a
    // friend, may call it; the returned pointer stays valid until Delete or Clear.
    FItems.push_back(std::unique_ptr<TListItem>(new TListItem(FOwner)));
    FOwner->Invalidate();
    return FItems.back().get();
}

void TListItems::Delete(int Index)
{
    // Item checks the index through vector::at, so a bad index throws before anything changes;
    // ItemGone runs before the erase so FSelected never points to a freed item.
    TListItem* item = Item(Index);
    FOwner->ItemGone(item);
    FItems.erase(FItems.begin() + Index);
    FOwner->Invalidate();
}

void TListItems::Clear()
{
    // Null tells the view to drop its selection, whatever item holds it.
    FOwner->ItemGone(nullptr);
    FItems.clear();
    FOwner->Invalidate();
}

int TListItems::IndexOf(const TListItem* Item) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Item)
            return static_cast<int>(i);
    return -1;
}

// ---- TListView ----------------------------------------------------------------

namespace {
constexpr int CellMargin = 2;
}  // namespace

TListView::TListView(TComponent* AOwner) : TWinControl(AOwner)
{
    // With ParentColor off, ParentColorChanged ignores the parent, so the view keeps clWindow.
    SetParentColor(false);
    SetColor(clWindow);
    flbridge::NewWidget<Fl_Box>(this, 250, 150);
}

TListView::~TListView() { FSelected = nullptr; }

void TListView::ItemGone(TListItem* Item)
{
    // Null (from Clear) or the selected item clears FSelected; any other item leaves it.
    if (!Item || FSelected == Item)
        FSelected = nullptr;
}

void TListView::SetSelected(TListItem* Item)
{
    // An item of another list view is ignored; null clears the selection.
    if (Item && Item->Owner() != this)
        return;
    FSelected = Item;
    Invalidate();
}

int TListView::Columns() const
{
    const TRect c = CellRect(0);
    // Cell 0 has the width every cell shares, so this count matches CellRect's own; both max(1,
    // ...) guards keep a narrow control at one column instead of dividing by zero.
    return std::max(1, (Width() - 2 * CellMargin) / std::max(1, c.Width()));
}

TRect TListView::CellRect(int Index) const
{
    // Cells are sized from the large image list, or 32 by 32 without one, with room for two
    // caption lines. Without images, a 15-pixel line and a 300-pixel control: cw = max(64, 72) =
    // 72, ch = 32 + 6 + 30 + 4 = 72, cols = 296 / 72 = 4, so index 5 is column 1, row 1, at {74,
    // 74, 146, 146}.
    const int iw = FLargeImages ? FLargeImages->Width() : 32;
    const int ih = FLargeImages ? FLargeImages->Height() : 32;
    const int line = MeasureCaption("Ag", Font(), 0, false).cy;
    const int cw = std::max(64, iw + 40);
    const int ch = ih + 6 + 2 * line + 4;
    const int cols = std::max(1, (Width() - 2 * CellMargin) / cw);
    const int col = Index % cols, row = Index / cols;
    const int l = CellMargin + col * cw, t = CellMargin + row * ch;
    return {l, t, l + cw, t + ch};
}

TListItem* TListView::GetItemAt(int X, int Y) const
{
    for (int i = 0; i < FItems.Count(); ++i) {
        const TRect r = CellRect(i);
        // Right and bottom edges are outside, so a point on a shared edge belongs to the next
        // cell.
        if (X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom)
            return FItems.Item(i);
    }
    return nullptr;
}

bool TListView::Paint()
{
    const Fl_Widget* w = Widget();
    const int ox = w->x(), oy = w->y();
    FillRect(ox, oy, w->w(), w->h(), Color());
    // The clip keeps images and captions inside the control; the frame is drawn after the clip is
    // removed.
    fl_push_clip(ox, oy, w->w(), w->h());
    const int line = MeasureCaption("Ag", Font(), 0, false).cy;
    const bool focused = Fl::focus() == w;
    for (int i = 0; i < FItems.Count(); ++i) {
        const TListItem* item = FItems.Item(i);
        const TRect r = CellRect(i);
        const int iw = FLargeImages ? FLargeImages->Width() : 32;
        const int ih = FLargeImages ? FLargeImages->Height() : 32;
        if (FLargeImages)
            DrawPicture(FLargeImages->Get(item->ImageIndex()), ox + r.Left + (r.Width() - iw) / 2, oy + r.Top + 2,
                        Enabled());
        const int ty = oy + r.Top + ih + 5;
        const TSize ts = MeasureCaption(item->Caption(), Font(), r.Width() - 4, false);
        // The caption is limited to the cell width less 4 and to two lines, then centred in the
        // cell.
        const int tw = std::min(ts.cx, r.Width() - 4);
        const int th = std::min(ts.cy, 2 * line);
        const int tx = ox + r.Left + (r.Width() - tw) / 2;
        TFont font = Font();
        if (item == FSelected) {
            // The selection stays visible without the focus, in grey then.
            FillRect(tx - 2, ty - 1, tw + 4, th + 2, focused ? clHighlight : clBtnFace);
            if (focused)
                font.SetColor(clHighlightText);
        }
        TCaptionStyle st;
        st.Alignment = taCenter;
        st.WordWrap = true;
        st.AccelChar = false;
        st.Enabled = Enabled();
        DrawCaption(item->Caption(), tx - 1, ty, tw + 2, th, font, st);
        if (item == FSelected && focused)
            DrawFocusRect(tx - 2, ty - 1, tw + 4, th + 2);
    }
    fl_pop_clip();
    const TColor frame = clBtnShadow;
    Frame3D(ox, oy, w->w(), w->h(), frame, frame);
    return true;
}

int TListView::PreHandle(int Event)
{
    Fl_Widget* w = Widget();
    switch (Event) {
    case FL_FOCUS:
        // Gaining or losing focus redraws, as the selection's colours depend on the focus.
        GotFocus();
        Invalidate();
        return 1;
    case FL_UNFOCUS:
        Invalidate();
        return 1;
    case FL_PUSH: {
        // Other buttons are consumed without changing the selection.
        if (Fl::event_button() != FL_LEFT_MOUSE)
            return 1;
        if (Fl::focus() != w)
            w->take_focus();
        // Event coordinates are window-relative, so the widget's origin is subtracted; a click on
        // empty space gives null and clears the selection.
        TListItem* hit = GetItemAt(Fl::event_x() - w->x(), Fl::event_y() - w->y());
        // FLTK's event_clicks is nonzero for the second click of a double click, which then runs
        // DblClick instead of Click.
        const bool dbl = Fl::event_clicks() > 0;
        flbridge::Guarded([this, hit, dbl] {
            SetSelected(hit);
            if (dbl)
                DblClick();
            else
                Click();
        });
        return 1;
    }
    case FL_RELEASE:
        return 1;
    case FL_KEYBOARD: {
        const int key = Fl::event_key();
        const int count = FItems.Count();
        // An empty list leaves every key unused.
        if (count == 0)
            return 0;
        // With no selection at is -1, so Right, Left, Down and Up all end on item 0. With 10
        // items, 4 columns and item 7 selected, Down gives min(9, 11) = 9 and Up gives 3.
        int at = FSelected ? FSelected->Index() : -1;
        const int cols = Columns();
        if (key == FL_Right)
            at = std::min(count - 1, at + 1);
        else if (key == FL_Left)
            at = std::max(0, at - 1);
        else if (key == FL_Down)
            at = at < 0 ? 0 : std::min(count - 1, at + cols);
        else if (key == FL_Up)
            at = std::max(0, at - cols);
        else if (key == FL_Home)
            at = 0;
        else if (key == FL_End)
            at = count - 1;
        else
            return 0;
        SetSelected(FItems.Item(at));
        return 1;
    }
    default:
        return -1;
    }
}

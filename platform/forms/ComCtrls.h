#pragma once
// Page controls with tab sheets, and the list view.
//
// The page control draws no tabs: pages change only from code (ActivePage,
// ActivePageIndex), as the programs show them through their own buttons.
// A sheet's OnShow runs when it becomes the shown page, OnHide when another
// page replaces it.
#include "Controls.h"
#include "ImgList.h"

#include <memory>
#include <vector>

class TTabSheet;

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };

class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent* AOwner);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(FPages.size()); }
    TTabSheet* Pages(int Index) const { return FPages.at(static_cast<std::size_t>(Index)); }
    TTabSheet* ActivePage() const { return FActive; }
    void SetActivePage(TTabSheet* Page);
    // -1 when no page is shown; an index out of range shows none.
    int ActivePageIndex() const;
    void SetActivePageIndex(int Index);
    TTabStyle Style() const { return FStyle; }
    void SetStyle(TTabStyle Value) { FStyle = Value; }

    bool Paint() override;

    // ---- for sheets ---------------------------------------------------------
    void AddPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);

private:
    std::vector<TTabSheet*> FPages;
    TTabSheet* FActive = nullptr;
    TTabStyle FStyle = tsTabs;
};

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* AOwner);
    ~TTabSheet() override;

    TPageControl* PageControl() const { return FPageControl; }
    // Puts the sheet on the page control (as its parent), after its pages.
    void SetPageControl(TPageControl* Value);
    int PageIndex() const;
    // Kept for callers; tabs are never drawn.
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value) { FTabVisible = Value; }

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

    bool Paint() override;

private:
    friend class TPageControl;  // forgets its sheets when it goes first
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
};

class TListView;

class TListItem {
public:
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int Index() const;
    bool Selected() const;
    void SetSelected(bool Value);
    TListView* Owner() const { return FOwner; }

private:
    friend class TListItems;
    explicit TListItem(TListView* AOwner) : FOwner(AOwner) {}
    TListView* FOwner;
    std::string FCaption;
    int FImageIndex = -1;
};

class TListItems {
public:
    explicit TListItems(TListView* AOwner) : FOwner(AOwner) {}
    TListItem* Add();
    int Count() const { return static_cast<int>(FItems.size()); }
    TListItem* Item(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).get(); }
    TListItem* operator[](int Index) const { return Item(Index); }
    void Delete(int Index);
    void Clear();
    int IndexOf(const TListItem* Item) const;

private:
    TListView* FOwner;
    std::vector<std::unique_ptr<TListItem>> FItems;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

// The list view in icon view: each item's large image above its caption, in
// rows. A click selects the item under the mouse (or none) and runs OnClick;
// a double-click runs OnDblClick. Captions cannot be edited; the selection
// stays visible without the focus.
class TListView : public TWinControl {
public:
    explicit TListView(TComponent* AOwner);
    ~TListView() override;

    TListItems& Items() { return FItems; }
    TListItem* Selected() const { return FSelected; }
    void SetSelected(TListItem* Item);
    TImageList* LargeImages() const { return FLargeImages; }
    void SetLargeImages(TImageList* Value) { FLargeImages = Value; Invalidate(); }
    TImageList* SmallImages() const { return FSmallImages; }
    void SetSmallImages(TImageList* Value) { FSmallImages = Value; }
    // Only the icon view is drawn; the other styles are kept for callers.
    TViewStyle ViewStyle() const { return FViewStyle; }
    void SetViewStyle(TViewStyle Value) { FViewStyle = Value; }
    bool ShowColumnHeaders() const { return FShowColumnHeaders; }
    void SetShowColumnHeaders(bool Value) { FShowColumnHeaders = Value; }
    bool ReadOnly() const { return true; }
    bool HideSelection() const { return false; }

    // The item drawn at a point of the control (relative to it), or null.
    TListItem* GetItemAt(int X, int Y) const;

    bool Paint() override;
    int PreHandle(int Event) override;

    // ---- for items -----------------------------------------------------------
    void ItemGone(TListItem* Item);

private:
    TRect CellRect(int Index) const;  // relative to the control
    int Columns() const;
    TListItems FItems{this};
    TListItem* FSelected = nullptr;
    TImageList* FLargeImages = nullptr;
    TImageList* FSmallImages = nullptr;
    TViewStyle FViewStyle = vsIcon;
    bool FShowColumnHeaders = true;
};

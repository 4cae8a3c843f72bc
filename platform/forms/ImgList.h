#pragma once
// An image list: pictures of one size, drawn by index.
#include "Classes.h"
#include "Graphics.h"

#include <vector>

class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* AOwner) : TComponent(AOwner) {}

    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    int Height() const { return FHeight; }
    void SetHeight(int Value) { FHeight = Value; }

    // Adds the picture, scaled to the list's size when it differs; returns
    // its index.
    int Add(const TPicture& Picture);
    int AddPng(const void* Data, std::size_t Size);
    int Count() const { return static_cast<int>(FImages.size()); }
    void Clear() { FImages.clear(); }
    // An empty picture for an index the list does not hold.
    const TPicture& Get(int Index) const;

private:
    int FWidth = 16;
    int FHeight = 16;
    std::vector<TPicture> FImages;
};

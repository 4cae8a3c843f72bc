/*
 * Keeps the pictures of a TImageList; a picture whose size differs from the list's is stored
 * scaled, and an index the list lacks reads as one shared empty picture.
 */
#include "ImgList.h"

#include "FlatUtilitys.h"

int TImageList::Add(const TPicture& Picture)
{
    // An empty picture has no size to scale, so it is stored as it is.
    if (!Picture.Empty() && (Picture.Width() != FWidth || Picture.Height() != FHeight))
        FImages.push_back(ScaledPicture(Picture, FWidth, FHeight));
    else
        FImages.push_back(Picture);
    return Count() - 1;
}

int TImageList::AddPng(const void* Data, std::size_t Size)
{
    TPicture p;
    p.LoadFromPngData(Data, Size);
    return Add(p);
}

const TPicture& TImageList::Get(int Index) const
{
    static const TPicture none;
    if (Index < 0 || Index >= Count())
        return none;
    return FImages[static_cast<std::size_t>(Index)];
}

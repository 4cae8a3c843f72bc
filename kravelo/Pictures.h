#pragma once
// The pictures built into the program (PNG files of kravelo/res).
#include "Graphics.h"

#include <string>

enum class TKrPicture {
    Logo,        // product logo of the top bar, 300 x 33
    SystemLogo,  // the operating system's logo of the left column, 69 x 68
    Options,     // glyphs of the top bar, 24 x 24
    Help,
    About,
    Exit,
    Encrypt,  // glyphs of the page buttons, 32 x 32
    Decrypt,
    Tools,
    Start,   // glyph of the Start button, 16 x 16
    Plugin,  // image of a tool in the Tools list, 24 x 24
};

TPicture KrPicture(TKrPicture Which);
// The picture's PNG file, byte for byte as built in.
std::string KrPictureFile(TKrPicture Which);

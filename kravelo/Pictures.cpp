/*
 * Maps each TKrPicture to a PNG byte array compiled into the program and hands it out either
 * decoded as a TPicture or as the raw file bytes. Embedded is the single lookup that both public
 * functions share, so a new picture needs one case there.
 */
#include "Pictures.h"

#include "png_kr_about.h"
#include "png_kr_decrypt.h"
#include "png_kr_encrypt.h"
#include "png_kr_exit.h"
#include "png_kr_help.h"
#include "png_kr_logo.h"
#include "png_kr_options.h"
#include "png_kr_plugin.h"
#include "png_kr_start.h"
#include "png_kr_systemlogo.h"
#include "png_kr_tools.h"

namespace {

// This holds a pointer and a length into the embedded array; nothing is copied.
struct TEmbedded {
    const unsigned char* Data;
    std::size_t Size;
};

TEmbedded Embedded(TKrPicture Which)
{
    switch (Which) {
    case TKrPicture::Logo: return {png_kr_logo, png_kr_logoSize};
    case TKrPicture::SystemLogo: return {png_kr_systemlogo, png_kr_systemlogoSize};
    case TKrPicture::Options: return {png_kr_options, png_kr_optionsSize};
    case TKrPicture::Help: return {png_kr_help, png_kr_helpSize};
    case TKrPicture::About: return {png_kr_about, png_kr_aboutSize};
    case TKrPicture::Exit: return {png_kr_exit, png_kr_exitSize};
    case TKrPicture::Encrypt: return {png_kr_encrypt, png_kr_encryptSize};
    case TKrPicture::Decrypt: return {png_kr_decrypt, png_kr_decryptSize};
    case TKrPicture::Tools: return {png_kr_tools, png_kr_toolsSize};
    case TKrPicture::Start: return {png_kr_start, png_kr_startSize};
    case TKrPicture::Plugin: return {png_kr_plugin, png_kr_pluginSize};
    }
    // This is reached only for a value outside the enum's named members, which then gets the logo.
    return {png_kr_logo, png_kr_logoSize};
}

}  // namespace

TPicture KrPicture(TKrPicture Which)
{
    const TEmbedded e = Embedded(Which);
    TPicture p;
    // The picture is decoded again on every call; nothing is cached.
    p.LoadFromPngData(e.Data, e.Size);
    return p;
}

std::string KrPictureFile(TKrPicture Which)
{
    const TEmbedded e = Embedded(Which);
    // The length is passed explicitly, so zero bytes inside the PNG data are kept.
    return std::string(reinterpret_cast<const char*>(e.Data), e.Size);
}

#include "FormsTest.h"

#include "Forms.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <X11/Xlib.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

bool HaveDisplay()
{
    static const bool have = [] {
        Display* d = XOpenDisplay(nullptr);
        if (d)
            XCloseDisplay(d);
        return d != nullptr;
    }();
    return have;
}

void UserType(TControl* Edit, const std::string& Text)
{
    auto* in = static_cast<Fl_Input*>(Edit->Widget());
    in->value(Text.c_str());
    in->do_callback();
}

void UserPick(TControl* Combo, int Index)
{
    auto* c = static_cast<Fl_Choice*>(Combo->Widget());
    c->value(Index);
    c->do_callback();
}

void Settle(double Seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (std::chrono::steady_clock::now() < end) {
        Fl::check();
        Fl::flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string Screenshot(TForm* Form, const std::string& Name)
{
    Fl_Window* win = Form->Window();
    Settle();
    win->make_current();
    const int w = win->w(), h = win->h();
    unsigned char* px = fl_read_image(nullptr, 0, 0, w, h);
    if (!px)
        return {};
    const std::filesystem::path dir = std::filesystem::path(KR_BUILD_DIR) / "forms-screens";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (Name + ".png")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, px + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    delete[] px;
    return path;
}

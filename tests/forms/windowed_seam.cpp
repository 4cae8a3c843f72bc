// Each test runs with an application of its own (FreshApplication.h), and
// the on-screen tests (suites named OnScreen...) run as a program does: the
// windowed seam is put in force before the test starts, as a program's
// entry routine does before Application->Initialize(). The seam goes with
// the test's application, and the look that Initialize gives FLTK for the
// whole process is put back as it was.
#include "FormsInteraction.h"
#include "FreshApplication.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Tooltip.H>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace {

// FLTK's look: the scheme, the grays (the background among them), the
// focus box and the tooltips.
struct TLook {
    std::string Scheme;
    std::array<unsigned, FL_NUM_GRAY> Grays{};
    int VisibleFocus = 0;
    Fl_Font TipFont = FL_HELVETICA;
    Fl_Fontsize TipSize = FL_NORMAL_SIZE;
    Fl_Color TipColor = FL_BLACK, TipText = FL_BLACK;
    float TipDelay = 0;

    static TLook Now()
    {
        TLook l;
        l.Scheme = Fl::scheme() ? Fl::scheme() : "base";
        for (int i = 0; i < FL_NUM_GRAY; ++i)
            l.Grays[static_cast<std::size_t>(i)] = Fl::get_color(static_cast<Fl_Color>(FL_GRAY_RAMP + i));
        l.VisibleFocus = Fl::visible_focus();
        l.TipFont = Fl_Tooltip::font();
        l.TipSize = Fl_Tooltip::size();
        l.TipColor = Fl_Tooltip::color();
        l.TipText = Fl_Tooltip::textcolor();
        l.TipDelay = Fl_Tooltip::delay();
        return l;
    }
    void Restore() const
    {
        Fl::scheme(Scheme.c_str());
        for (int i = 0; i < FL_NUM_GRAY; ++i)
            Fl::set_color(static_cast<Fl_Color>(FL_GRAY_RAMP + i), Grays[static_cast<std::size_t>(i)]);
        Fl::visible_focus(VisibleFocus);
        Fl_Tooltip::font(TipFont);
        Fl_Tooltip::size(TipSize);
        Fl_Tooltip::color(TipColor);
        Fl_Tooltip::textcolor(TipText);
        Fl_Tooltip::delay(TipDelay);
    }
};

class TWindowedSeamOnScreen : public testutil::TFreshApplication {
    void OnTestStart(const ::testing::TestInfo& Info) override
    {
        TFreshApplication::OnTestStart(Info);
        FOnScreen = std::string_view(Info.test_suite_name()).starts_with("OnScreen");
        if (!FOnScreen)
            return;
        FLook = TLook::Now();
        InstallWindowedInteraction();
    }
    void OnTestEnd(const ::testing::TestInfo& Info) override
    {
        TFreshApplication::OnTestEnd(Info);
        if (FOnScreen)
            FLook.Restore();
    }
    bool FOnScreen = false;
    TLook FLook;
};

const bool gRegistered = testutil::AppendListener(new TWindowedSeamOnScreen);

}  // namespace

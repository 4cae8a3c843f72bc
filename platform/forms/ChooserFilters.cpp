#include "ChooserFilters.h"

#include <FL/Fl.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Window.H>
#include <FL/filename.H>

#include <dlfcn.h>

#include <algorithm>
#include <utility>

namespace gtkcalls {

namespace {
template <class F>
void Find(void* Library, F& Call, const char* Name)
{
    Call = reinterpret_cast<F>(dlsym(Library, Name));
}

TGtk Lookup()
{
    TGtk g;
    // Only a library that is already there: the chooser loads it.
    void* lib = nullptr;
    for (const char* name : {"libgtk-x11-2.0.so.0", "libgtk-x11-2.0.so", "libgtk-3.so.0", "libgtk-3.so"})
        if ((lib = dlopen(name, RTLD_LAZY | RTLD_NOLOAD)) != nullptr)
            break;
    if (!lib)
        return g;
    Find(lib, g.TimeoutAdd, "g_timeout_add");
    Find(lib, g.TimeoutAddFull, "g_timeout_add_full");
    Find(lib, g.SourceRemove, "g_source_remove");
    Find(lib, g.ListToplevels, "gtk_window_list_toplevels");
    Find(lib, g.ListFree, "g_list_free");
    Find(lib, g.SListFree, "g_slist_free");
    Find(lib, g.ChooserType, "gtk_file_chooser_get_type");
    Find(lib, g.IsA, "g_type_check_instance_is_a");
    Find(lib, g.ListFilters, "gtk_file_chooser_list_filters");
    Find(lib, g.AddFilter, "gtk_file_chooser_add_filter");
    Find(lib, g.RemoveFilter, "gtk_file_chooser_remove_filter");
    Find(lib, g.SetFilter, "gtk_file_chooser_set_filter");
    Find(lib, g.GetFilter, "gtk_file_chooser_get_filter");
    Find(lib, g.FilterNew, "gtk_file_filter_new");
    Find(lib, g.FilterSetName, "gtk_file_filter_set_name");
    Find(lib, g.FilterGetName, "gtk_file_filter_get_name");
    Find(lib, g.FilterAddCustom, "gtk_file_filter_add_custom");
    Find(lib, g.FilterFilter, "gtk_file_filter_filter");
    Find(lib, g.WidgetType, "gtk_widget_get_type");
    Find(lib, g.WidgetMapped, "gtk_widget_get_mapped");
    Find(lib, g.SignalLookup, "g_signal_lookup");
    Find(lib, g.HandlerFind, "g_signal_handler_find");
    void (*response)(void*, int) = nullptr;
    Find(lib, response, "gtk_dialog_response");
    const bool all = g.TimeoutAdd && g.SourceRemove && g.ListToplevels && g.ListFree && g.SListFree && g.ChooserType &&
                     g.IsA && g.ListFilters && g.AddFilter && g.RemoveFilter && g.SetFilter && g.GetFilter &&
                     g.FilterNew && g.FilterSetName && g.FilterGetName && g.FilterAddCustom && g.FilterFilter;
    if (all)
        g.DialogResponse = response;
    return all ? g : TGtk{};
}
}  // namespace

const TGtk& Gtk()
{
    static TGtk calls;
    if (!calls.Loaded())
        calls = Lookup();
    return calls;
}

void* ShownChooser()
{
    const TGtk& g = Gtk();
    if (!g.Loaded())
        return nullptr;
    TList* all = g.ListToplevels();
    void* found = nullptr;
    for (TList* l = all; l && !found; l = l->Next)
        if (g.IsA(l->Data, g.ChooserType()))
            found = l->Data;
    g.ListFree(all);
    return found;
}

namespace {
constexpr int PriorityLow = 300;  // G_PRIORITY_LOW
constexpr unsigned MatchId = 1;   // G_SIGNAL_MATCH_ID
}  // namespace

// FLTK's GTK chooser maps the dialog with gtk_widget_show_now, which runs
// GTK's main loop until the dialog's "map-event", through a handler of its
// own that it disconnects there; FLTK connects its "response" handler only
// after that call returns, and a response emitted before is lost (the
// chooser then waits for good). The map-event comes in a dispatch of GDK's
// event source, whose priority is above a watch's (a GLib main loop
// iteration dispatches only the most urgent of the ready sources), so a
// watch that finds the dialog mapped and show_now's handler gone runs after
// show_now returned: in FLTK's own loop, with its handler connected.
void* ListeningChooser()
{
    const TGtk& g = Gtk();
    if (!g.WidgetType || !g.WidgetMapped || !g.SignalLookup || !g.HandlerFind)
        return nullptr;
    void* chooser = TChooserFilters::Pending() ? nullptr : ShownChooser();
    if (!chooser || !g.WidgetMapped(chooser))
        return nullptr;
    const unsigned mapEvent = g.SignalLookup("map-event", g.WidgetType());
    return g.HandlerFind(chooser, MatchId, mapEvent, 0, nullptr, nullptr, nullptr) == 0 ? chooser : nullptr;
}

unsigned WatchAdd(unsigned Interval, int (*Poll)(void*), void* Data)
{
    const TGtk& g = Gtk();
    return g.TimeoutAddFull ? g.TimeoutAddFull(PriorityLow, Interval, Poll, Data, nullptr) : 0;
}

}  // namespace gtkcalls

namespace {

// Live TChooserFilters that have not yet put their entries into a chooser.
int gUnpatched = 0;

constexpr double FltkPoll = 0.05;  // seconds between looks for FLTK's chooser
constexpr unsigned GtkPoll = 10;   // milliseconds between looks for the GTK one

// A GTK custom filter: the display name against the pattern.
int GtkMatch(const gtkcalls::TFilterInfo* Info, void* Pattern)
{
    return Info && Info->DisplayName && fl_filename_match(Info->DisplayName, static_cast<std::string*>(Pattern)->c_str());
}

void GtkFree(void* Pattern) { delete static_cast<std::string*>(Pattern); }

template <class W>
W* FindChild(Fl_Group* Group)
{
    for (int i = 0; i < Group->children(); ++i) {
        Fl_Widget* c = Group->child(i);
        if (auto* w = dynamic_cast<W*>(c))
            return w;
        if (Fl_Group* g = c->as_group())
            if (W* w = FindChild<W>(g))
                return w;
    }
    return nullptr;
}

// A menu label shows '/', '\' and '&' as they are when escaped.
std::string MenuLabel(const std::string& Name)
{
    std::string out;
    for (char ch : Name) {
        if (ch == '/' || ch == '\\')
            out += '\\';
        else if (ch == '&')
            out += '&';
        out += ch;
    }
    return out;
}

// What FLTK's chooser needs to follow a pick in the patched list.
struct TFltkList {
    Fl_File_Chooser* Chooser;
    Fl_File_Browser* Files;
    std::vector<std::string> Patterns;
};

void FltkPicked(Fl_Widget* W, void* Data)
{
    auto* list = static_cast<TFltkList*>(Data);
    const int i = static_cast<Fl_Choice*>(W)->value();
    if (i < 0 || i >= static_cast<int>(list->Patterns.size()))
        return;
    list->Files->filter(list->Patterns[static_cast<std::size_t>(i)].c_str());
    list->Chooser->rescan_keep_filename();
}

}  // namespace

TChooserFilters::TChooserFilters(std::vector<TChooserFilter> Filters, int Index)
    : FFilters(std::move(Filters)), FIndex(Index)
{
    if (FFilters.empty())
        return;
    FIndex = std::clamp(FIndex, 0, static_cast<int>(FFilters.size()) - 1);
    Fl::add_timeout(0.0, FltkCheck, this);
    const gtkcalls::TGtk& g = gtkcalls::Gtk();
    if (g.Loaded())
        FGtkSource = g.TimeoutAdd(GtkPoll, GtkCheck, this);
    ++gUnpatched;
}

TChooserFilters::~TChooserFilters()
{
    Fl::remove_timeout(FltkCheck, this);
    if (FGtkSource)
        gtkcalls::Gtk().SourceRemove(FGtkSource);
    if (!FFilters.empty() && !FDone)
        --gUnpatched;
}

bool TChooserFilters::Pending() { return gUnpatched > 0; }

void TChooserFilters::Patched()
{
    FDone = true;
    --gUnpatched;
}

void TChooserFilters::FltkCheck(void* Self)
{
    auto* self = static_cast<TChooserFilters*>(Self);
    if (!self->FDone && !self->PatchFltk())
        Fl::repeat_timeout(FltkPoll, FltkCheck, Self);
}

int TChooserFilters::GtkCheck(void* Self)
{
    auto* self = static_cast<TChooserFilters*>(Self);
    if (self->FDone || self->PatchGtk()) {
        self->FGtkSource = 0;
        return 0;  // done: the source goes
    }
    return 1;
}

// FLTK's own chooser: its window holds the file list and the filter list,
// and its callback's data is the chooser.
bool TChooserFilters::PatchFltk()
{
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w)) {
        auto* files = FindChild<Fl_File_Browser>(w);
        auto* choice = files ? FindChild<Fl_Choice>(w) : nullptr;
        if (!choice || !w->user_data())
            continue;
        static TFltkList list;
        list.Chooser = static_cast<Fl_File_Chooser*>(w->user_data());
        list.Files = files;
        list.Patterns.clear();
        choice->clear();
        for (const TChooserFilter& f : FFilters) {
            choice->add(MenuLabel(f.Name).c_str());
            list.Patterns.push_back(f.Pattern);
        }
        choice->value(FIndex);
        choice->callback(FltkPicked, &list);
        choice->redraw();
        FltkPicked(choice, &list);
        Patched();
        return true;
    }
    return false;
}

// The GTK chooser: the program's filters added, the chosen one set, then
// the chooser's own removed.
bool TChooserFilters::PatchGtk()
{
    const gtkcalls::TGtk& g = gtkcalls::Gtk();
    void* chooser = gtkcalls::ShownChooser();
    if (!chooser)
        return false;
    gtkcalls::TList* own = g.ListFilters(chooser);
    for (std::size_t i = 0; i < FFilters.size(); ++i) {
        void* filter = g.FilterNew();
        g.FilterSetName(filter, FFilters[i].Name.c_str());
        g.FilterAddCustom(filter, gtkcalls::FilterDisplayName, GtkMatch, new std::string(FFilters[i].Pattern), GtkFree);
        g.AddFilter(chooser, filter);
        if (static_cast<int>(i) == FIndex)
            g.SetFilter(chooser, filter);
    }
    for (gtkcalls::TList* l = own; l; l = l->Next)
        g.RemoveFilter(chooser, l->Data);
    g.SListFree(own);
    Patched();
    return true;
}

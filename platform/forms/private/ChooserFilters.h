#pragma once
// Internal: the filters of a file chooser shown exactly as the program
// names them. FLTK's native chooser writes every filter's name followed by
// its pattern in brackets, and adds entries of its own ("All Files (*)", a
// custom filter); while a TChooserFilters lives, the chooser that shows
// (the desktop's GTK one or FLTK's own) gets the program's entries in place
// of its own: the names as given, each with its pattern (case ignored, as
// fl_filename_match does), the entry Index chosen.
#include <string>
#include <vector>

struct TChooserFilter {
    std::string Name;
    std::string Pattern;  // an fl_filename_match pattern
};

class TChooserFilters {
public:
    TChooserFilters(std::vector<TChooserFilter> Filters, int Index);
    ~TChooserFilters();
    TChooserFilters(const TChooserFilters&) = delete;
    TChooserFilters& operator=(const TChooserFilters&) = delete;
    // True while a chooser that opens has not got the program's entries yet.
    static bool Pending();

private:
    void Patched();
    static void FltkCheck(void* Self);
    static int GtkCheck(void* Self);
    bool PatchFltk();
    bool PatchGtk();
    std::vector<TChooserFilter> FFilters;
    int FIndex;
    unsigned FGtkSource = 0;
    bool FDone = false;
};

// The GTK calls the layer makes, looked up in the GTK library that FLTK's
// chooser loaded (nullptr members when it loaded none).
namespace gtkcalls {
struct TList {  // GList and GSList alike: data first, then next
    void* Data;
    TList* Next;
};
struct TFilterInfo {  // GtkFileFilterInfo
    unsigned Contains;
    const char* FileName;
    const char* Uri;
    const char* DisplayName;
    const char* MimeType;
};
constexpr unsigned FilterDisplayName = 1u << 2;  // GTK_FILE_FILTER_DISPLAY_NAME
constexpr int ResponseCancel = -6;               // GTK_RESPONSE_CANCEL
using TFilterFunc = int (*)(const TFilterInfo*, void*);
using TDestroy = void (*)(void*);
struct TGtk {
    unsigned (*TimeoutAdd)(unsigned, int (*)(void*), void*) = nullptr;  // milliseconds
    int (*SourceRemove)(unsigned) = nullptr;
    TList* (*ListToplevels)() = nullptr;
    void (*ListFree)(TList*) = nullptr;
    void (*SListFree)(TList*) = nullptr;
    unsigned long (*ChooserType)() = nullptr;
    int (*IsA)(void*, unsigned long) = nullptr;
    TList* (*ListFilters)(void*) = nullptr;
    void (*AddFilter)(void*, void*) = nullptr;
    void (*RemoveFilter)(void*, void*) = nullptr;
    void (*SetFilter)(void*, void*) = nullptr;
    void* (*GetFilter)(void*) = nullptr;
    void* (*FilterNew)() = nullptr;
    void (*FilterSetName)(void*, const char*) = nullptr;
    const char* (*FilterGetName)(void*) = nullptr;
    void (*FilterAddCustom)(void*, unsigned, TFilterFunc, void*, TDestroy) = nullptr;
    int (*FilterFilter)(void*, const TFilterInfo*) = nullptr;
    void (*DialogResponse)(void*, int) = nullptr;
    // For ListeningChooser and WatchAdd only (Loaded does not need them).
    unsigned (*TimeoutAddFull)(int, unsigned, int (*)(void*), void*, TDestroy) = nullptr;  // priority first
    unsigned long (*WidgetType)() = nullptr;
    int (*WidgetMapped)(void*) = nullptr;
    unsigned (*SignalLookup)(const char*, unsigned long) = nullptr;
    unsigned long (*HandlerFind)(void*, unsigned, unsigned, unsigned, void*, void*, void*) = nullptr;
    bool Loaded() const { return DialogResponse != nullptr; }
};
// The calls, once a GTK library is loaded (looked up again until then).
const TGtk& Gtk();
// The shown GTK file chooser dialog (nullptr when none).
void* ShownChooser();
// The shown GTK chooser once it takes an answer (gtk_dialog_response): it
// has the program's filters and FLTK listens for its response; nullptr
// before. Ask it from a watch (WatchAdd) only.
void* ListeningChooser();
// Runs Poll(Data) from GTK's main loop every Interval milliseconds while it
// returns nonzero, at a priority below that of GTK's own events; the source
// id, for SourceRemove (0 when GTK is not loaded).
unsigned WatchAdd(unsigned Interval, int (*Poll)(void*), void* Data);
}  // namespace gtkcalls

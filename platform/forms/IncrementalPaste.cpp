#include "IncrementalPaste.h"

#include "SecretMemory.h"
#include "Waits.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace {

// The text that came, as Xlib hands property data to a caller: format 8
// in bytes, 16 in shorts, 32 in longs. It may be a password: the vector's
// allocator wipes every block it leaves behind as it grows.
struct TGathered {
    Atom Type = None;
    int Format = 0;
    kr::TSecretBytes Data;
};

std::size_t ItemSize(int Format)
{
    return Format == 32 ? sizeof(long) : Format == 16 ? sizeof(short) : 1;
}

struct TPropertyKey {
    Window Owner;
    Atom Property;
};

Bool IsNewPiece(Display*, XEvent* E, XPointer Arg)
{
    const auto* key = reinterpret_cast<const TPropertyKey*>(Arg);
    return E->type == PropertyNotify && E->xproperty.window == key->Owner && E->xproperty.atom == key->Property &&
           E->xproperty.state == PropertyNewValue;
}

// A window property read, up to Longs 32-bit units of it; with Delete, the
// property goes once nothing is left after what was read (so a piece read
// whole is deleted, which asks its owner for the next one).
struct TProperty {
    Atom Type = None;
    int Format = 0;
    unsigned long Items = 0, After = 0;
    unsigned char* Data = nullptr;
    bool Read = false;
    TProperty(Display* D, Window W, Atom P, long Longs, Bool Delete)
    {
        Read = XGetWindowProperty(D, W, P, 0, Longs, Delete, AnyPropertyType, &Type, &Format, &Items, &After,
                                  &Data) == Success;
    }
    ~TProperty()
    {
        if (Data)
            XFree(Data);  // the layer's XFree zeroes the block
    }
    TProperty(const TProperty&) = delete;
    TProperty& operator=(const TProperty&) = delete;
};

constexpr long WholeProperty = 0x1FFFFFFF;  // in 32-bit units: more than any server holds

// More text than any field takes (FLTK's limit of 32767 characters, at up to
// 6 bytes each as FLTK counts them), in bytes of the property whatever its
// format: the rest of a longer one is read, for the owner's sake, and
// dropped, so that neither memory nor the hand-over grows with whatever an
// owner sends.
constexpr std::size_t MostKept = std::size_t{1} << 20;

// The bytes of the property that the gathered items held (a format-32 item
// is 4 of them, kept in a long).
std::size_t KeptBytes(const TGathered& G)
{
    return G.Format == 0 ? 0 : G.Data.size() / ItemSize(G.Format) * static_cast<std::size_t>(G.Format / 8);
}

// The requestor side of an incremental transfer, from the deleted INCR
// property to the piece of length zero. An owner that goes quiet for
// IncrementalSilenceMs ends it, with false; so does a piece of another kind.
// One that is still sending after IncrementalTransferMs ends it too: with
// true once all that a field takes has come, with false otherwise. The other
// events stay queued for FLTK, in their order.
bool Receive(Window W, Atom P, std::size_t Announced, TGathered& Out)
{
    Display* d = fl_display;
    // W is one of FLTK's windows, whose event mask has property changes.
    // A claimed size is only a hint: a false one must not take the memory.
    Out.Data.reserve(std::min(Announced, MostKept));
    TPropertyKey key{W, P};
    XDeleteProperty(d, W, P);  // the owner's cue to write the first piece
    XFlush(d);
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const Clock::time_point end = Clock::now() + milliseconds(flbridge::IncrementalTransferMs);
    Clock::time_point quiet = Clock::now() + milliseconds(flbridge::IncrementalSilenceMs);
    for (;;) {
        XEvent e;
        if (!XCheckIfEvent(d, &e, IsNewPiece, reinterpret_cast<XPointer>(&key))) {
            // Once all that a field takes has come, the piece last asked for
            // is awaited past the end: written after the hand-over, it would
            // take the place of the text handed on to FLTK in the property.
            const bool whole = KeptBytes(Out) >= MostKept;
            const Clock::time_point until = whole ? quiet : std::min(quiet, end);
            const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
            if (left <= 0)
                return false;
            WaitForInput(ConnectionNumber(d), static_cast<int>(left));
            continue;
        }
        // Deleted only to ask for the next: a piece left in place ends the
        // owner's writing into the property.
        const TProperty piece(d, W, P, WholeProperty, False);
        if (!piece.Read)
            return false;
        if (piece.Items == 0)
            return true;
        if (Out.Format == 0) {
            Out.Type = piece.Type;
            Out.Format = piece.Format;
        } else if (piece.Type != Out.Type || piece.Format != Out.Format) {
            return false;
        }
        const auto unit = static_cast<std::size_t>(piece.Format / 8);
        const std::size_t items = std::min<std::size_t>(piece.Items, (MostKept - KeptBytes(Out)) / unit);
        Out.Data.insert(Out.Data.end(), piece.Data, piece.Data + items * ItemSize(piece.Format));
        if (Clock::now() >= end)
            return KeptBytes(Out) >= MostKept;
        XDeleteProperty(d, W, P);
        XFlush(d);
        quiet = Clock::now() + milliseconds(flbridge::IncrementalSilenceMs);
    }
}

// Puts the whole text back as the owner's answer in one piece, in requests
// the server takes; false when the server did not keep all of it.
bool WriteBack(Window W, Atom P, const TGathered& G)
{
    Display* d = fl_display;
    const std::size_t item = ItemSize(G.Format);
    const std::size_t items = G.Data.size() / item;
    // Request lengths count 32-bit units; a request's header takes 24 bytes.
    // As few requests as the server takes (BIG-REQUESTS), since it copies
    // the whole property again at every append.
    const long extended = XExtendedMaxRequestSize(d);
    const long maxUnits = extended > 0 ? extended : XMaxRequestSize(d);
    const std::size_t perRequest = std::max<std::size_t>(1, static_cast<std::size_t>(maxUnits - 16) * 4 /
                                                                 static_cast<std::size_t>(G.Format / 8));
    std::size_t done = 0;
    do {
        const std::size_t n = std::min(perRequest, items - done);
        XChangeProperty(d, W, P, G.Type, G.Format, done == 0 ? PropModeReplace : PropModeAppend,
                        G.Data.data() + done * item, static_cast<int>(n));
        done += n;
    } while (done < items);
    const TProperty kept(d, W, P, 0, False);
    return kept.Read && kept.Type == G.Type && kept.After == items * static_cast<std::size_t>(G.Format / 8);
}

// Ahead of FLTK's handling of each event: a selection's answer that starts
// an incremental transfer is received here, and FLTK gets the event with
// the whole text in its property; a transfer that fails is the event's end.
int BeforeFltk(void* Event, void*)
{
    const XEvent& e = *static_cast<const XEvent*>(Event);
    if (e.type != SelectionNotify || e.xselection.property == None || !fl_display)
        return 0;
    static const Atom incr = XInternAtom(fl_display, "INCR", False);
    const Window w = e.xselection.requestor;
    const Atom p = e.xselection.property;
    std::size_t announced = 0;
    {
        const TProperty head(fl_display, w, p, 1, False);
        if (!head.Read || head.Type != incr)
            return 0;
        // Only into the program's own windows: the event may come from any
        // client, naming any window (and FLTK's own handling of it is what
        // this replaces).
        if (!fl_find(w))
            return 1;
        // The size is optional (ICCCM 2.7.2: a lower bound on the length).
        if (head.Format == 32 && head.Items >= 1)
            announced = static_cast<std::size_t>(*reinterpret_cast<const unsigned long*>(head.Data));
    }
    TGathered g;
    if (!Receive(w, p, announced, g) || g.Format == 0 || !WriteBack(w, p, g)) {
        XDeleteProperty(fl_display, w, p);
        return 1;
    }
    return 0;
}

}  // namespace

namespace flbridge {

void ReceiveIncrementalTransfers()
{
    static bool installed = false;
    if (installed)
        return;
    Fl::add_system_handler(BeforeFltk, nullptr);
    installed = true;
}

}  // namespace flbridge

#pragma once
// Internal: another program's selection that comes in pieces (ICCCM 2.7.2,
// INCR), as an owner sends a large text. FLTK's own handling of it reads
// a size that owners need not give and then writes through the buffer it
// failed to get; the layer receives such a transfer itself, ahead of FLTK,
// and hands the text on as an answer in one piece, which FLTK then pastes
// (clipboard, primary selection and drop alike) as it pastes any other.
namespace flbridge {

// How long an owner may stay silent between two pieces before the transfer
// is given up (nothing is pasted then).
constexpr int IncrementalSilenceMs = 2000;
// How long one transfer may hold the window in all, however the owner
// keeps sending: then the text is pasted if all that a field takes came,
// and nothing otherwise.
constexpr int IncrementalTransferMs = 5000;

// Starts receiving incremental transfers ahead of FLTK: once, with the
// display open.
void ReceiveIncrementalTransfers();

}  // namespace flbridge

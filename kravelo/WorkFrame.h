#pragma once
// The frame that the six file tasks share: busy state, task line, stop
// request, progress figures, job log, and the sequences that return the
// window to its idle state.

// Enables or disables the seven navigation buttons (not Status, Start, Stop).
void SetNavigationEnabled(bool Enabled);

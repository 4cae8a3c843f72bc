#pragma once
// The settings file "Kravelo.ini" in the program's folder.

// At start-up: sets the option controls, applies the language and copies
// the algorithm, the mode and two options into the program-wide options.
void LoadSettings();
// When the window closes: stores the state of the option controls.
void SaveSettings();

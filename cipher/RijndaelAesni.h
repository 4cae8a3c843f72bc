#pragma once
// The AES-NI kernel of TKR_rijndael (RijndaelAesni.cpp, the one file built
// for the AES instructions): its mode loops over the same schedule as the
// table kernel, for 10, 12 or 14 rounds.
#include "Rijndael.h"

// True when this build has the kernel and cpuid reports the instructions.
bool RijndaelAesniSupported();
// The loops for Nr rounds; nullptr when not supported.
const TKR_modeloops* RijndaelAesniLoops(int Nr);

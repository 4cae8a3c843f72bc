#pragma once
// The small wait window that FileCrc32 and WipeFile show with the path of
// the file they work on. It has no handlers of its own.
#include "ExtCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"

class TformCRC : public TForm {
public:
    explicit TformCRC(TComponent* AOwner);

    TPanel* Panel1;
    TGroupBox* GroupBox1;
    TLabel* lblFileName;
};

// Created right after the main window; hidden until a checksum or a wipe runs.
extern TformCRC* formCRC;

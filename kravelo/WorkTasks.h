#pragma once
// The six file tasks, which run inside the task frame (WorkFrame.h).
#include "WorkDecrypt.h"
#include "WorkEncrypt.h"
#include "WorkSfx.h"

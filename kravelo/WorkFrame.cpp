#include "WorkFrame.h"

void SetNavigationEnabled(bool Enabled) { (void)Enabled; }

#include "WorkPlugins.h"

#include "Variabile.h"

void LoadPlugins() { PluginCount = 0; }

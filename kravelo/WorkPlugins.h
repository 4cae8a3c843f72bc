#pragma once
// The plug-in host: tools in the "Plugins" folder beside the program.

// At start-up: lists the plug-ins in PluginTable and on the Tools page.
void LoadPlugins();

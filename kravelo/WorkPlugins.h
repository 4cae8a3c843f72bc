#pragma once
// The plug-in host: tools in the "Plugins" folder beside the program.
//
// A plug-in is a shared object "Plugins/<name>.so" that exports, with C
// linkage and the C calling convention:
//   const char* D_NAME();  const char* D_ENG();  const char* D_ROM();
//   void D_EXEC(void* Application, unsigned char Language);  // 0 English, 1 Romanian
// D_EXEC is handed the application object. Through it a plug-in may show a
// message in the program's own plain message box:
//   int KrApplicationShowMessage(void* Application, const char* Text);
// which the program exports (look it up with dlsym(RTLD_DEFAULT, ...)); it
// answers 1 when the box was shown, 0 for any other object than the
// application.
#include <string>

// At start-up: lists the plug-ins in PluginTable and on the Tools page.
void LoadPlugins();
// Runs the plug-in's D_EXEC with the application object and OptLanguage;
// false when the library does not load, lacks D_EXEC or D_EXEC raises.
bool RunPlugin(const std::string& LibPath);

extern "C" int KrApplicationShowMessage(void* Application, const char* Text);

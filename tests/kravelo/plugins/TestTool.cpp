// Tool plug-ins for the plug-in host tests, one source built once per kind
// (KR_TOOL_<kind>): a good one, ones that lack an export, ones that raise,
// ones with texts longer than the table keeps or an empty name, and one
// that shows no window and works until the test lets it go.
#include <dlfcn.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {
using TShowMessage = int (*)(void* Application, const char* Text);
}

extern "C" {

const char* D_NAME()
{
#if defined(KR_TOOL_LONG_TEXTS)
    static const std::string name = std::string(60, 'N') + "12345678";
    return name.c_str();
#elif defined(KR_TOOL_EMPTY_NAME)
    return "";
#else
    return "Good tool";
#endif
}

const char* D_ENG()
{
#if defined(KR_TOOL_QUERY_THROWS)
    throw std::runtime_error("no description");
#elif defined(KR_TOOL_LONG_TEXTS)
    static const std::string text = std::string(250, 'e') + "ABCDEFGH";
    return text.c_str();
#else
    return "Does good things";
#endif
}

#if !defined(KR_TOOL_NO_ROM)
const char* D_ROM()
{
#if defined(KR_TOOL_LONG_TEXTS)
    static const std::string text = std::string(250, 'r') + "ABCDEFGH";
    return text.c_str();
#else
    return "Face lucruri bune";
#endif
}
#endif

#if !defined(KR_TOOL_NO_EXEC)
// Says through the application it is handed that it ran, and in which language.
void D_EXEC(void* Application, unsigned char Language)
{
#if defined(KR_TOOL_EXEC_THROWS)
    (void)Application;
    (void)Language;
    throw std::runtime_error("the tool broke");
#elif defined(KR_TOOL_WAITS)
    // Notes that it runs ("<gate>.running"), then returns once the file
    // $KR_TOOL_GATE appears (or after a minute), without a window or a
    // message loop of its own.
    (void)Application;
    (void)Language;
    const char* gate = std::getenv("KR_TOOL_GATE");
    if (!gate)
        return;
    std::ofstream(std::string(gate) + ".running") << "running";
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!std::filesystem::exists(gate) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
#else
    const auto show = reinterpret_cast<TShowMessage>(::dlsym(RTLD_DEFAULT, "KrApplicationShowMessage"));
    if (show)
        show(Application, ("ran in language " + std::to_string(Language)).c_str());
#endif
}
#endif

}  // extern "C"

// A tool plug-in for the platform tests: the four entry points a plug-in
// offers. D_EXEC records the language it was given in the object it is handed.
extern "C" {
const char* D_NAME() { return "Test plug-in"; }
const char* D_ENG() { return "Counts nothing, in English"; }
const char* D_ROM() { return "Nu numara nimic"; }
void D_EXEC(void* Application, unsigned char Language)
{
    if (Application)
        *static_cast<int*>(Application) = 100 + Language;
}
}

// Password generator: a tool plug-in that makes a random password of 16
// letters and digits (about 95 bits) for the user to encrypt with, and shows
// it in the program's message box.
#include <cstddef>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/random.h>

namespace {

constexpr std::size_t Length = 16;
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr unsigned AlphabetSize = sizeof Alphabet - 1;  // 62

void Wipe(void* Buffer, std::size_t Size)
{
    volatile unsigned char* p = static_cast<volatile unsigned char*>(Buffer);
    while (Size--)
        *p++ = 0;
}

// Bytes from the kernel's generator; each byte below 248 (4 x 62) gives one
// character without bias, the others are drawn again.
bool MakePassword(char (&Password)[Length + 1])
{
    std::size_t filled = 0;
    unsigned char pool[64];
    while (filled < Length) {
        const ssize_t got = ::getrandom(pool, sizeof pool, 0);
        if (got <= 0) {
            Wipe(pool, sizeof pool);
            return false;
        }
        for (ssize_t i = 0; i < got && filled < Length; ++i)
            if (pool[i] < 4 * AlphabetSize)
                Password[filled++] = Alphabet[pool[i] % AlphabetSize];
    }
    Password[Length] = '\0';
    Wipe(pool, sizeof pool);
    return true;
}

using TShowMessage = int (*)(void* Application, const char* Text);

}  // namespace

extern "C" {

const char* D_NAME() { return "Password generator"; }

const char* D_ENG()
{
    return "Makes a random password of 16 letters and digits to encrypt your files with.";
}

const char* D_ROM()
{
    return "Genereaza o parola aleatoare de 16 litere si cifre pentru criptarea fisierelor.";
}

void D_EXEC(void* Application, unsigned char Language)
{
    const auto show = reinterpret_cast<TShowMessage>(::dlsym(RTLD_DEFAULT, "KrApplicationShowMessage"));
    if (!show)
        return;  // a host that offers no message box
    char password[Length + 1] = {};
    if (!MakePassword(password)) {
        show(Application, Language == 1 ? "Nu s-a putut genera o parola." : "No password could be made.");
        return;
    }
    std::string text;
    text.reserve(256);  // one buffer, wiped at the end
    text = Language == 1 ? "Parola noua :\n\n" : "Your new password :\n\n";
    text += password;
    text += Language == 1 ? "\n\nNotati-o inainte de a inchide acest mesaj."
                          : "\n\nWrite it down before you close this message.";
    show(Application, text.c_str());
    Wipe(password, sizeof password);
    Wipe(text.data(), text.size());
}

}  // extern "C"

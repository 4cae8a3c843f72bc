// Rijndael with a password key (AES-192): ours on both kernels (the
// processor's AES instructions, and the tables), in the four modes both ways
// over calls of 32767 bytes; the peers that use the AES instructions
// (OpenSSL's EVP AES-192 and libgcrypt) in CBC, CFB and OFB both ways, and
// the table-driven ones in CBC. Then a whole plain AES task, file to file
// through the container's data path, beside cat copying the same file.
//
// AES peers that use the processor's AES instructions carry "-aesni" in
// their name; the table-driven ones do not. Crypto++ is switched to its table
// code in-process; OpenSSL and nettle choose when the library loads, so their
// table code is measured by starting the benchmark with
//   OPENSSL_ia32cap="~0x200020200000000"   (no AES-NI, no SSSE3: table AES)
//   NETTLE_FAT_OVERRIDE=none
#include "DataPath.h"
#include "Peers.h"
#include "Rijndael.h"
#include "WinApi.h"

#include <cryptopp/aes.h>
#include <nettle/aes.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace {

// ---- the whole task -----------------------------------------------------------

constexpr std::int64_t kTaskBytes = 64 << 20;

// The task's files live in memory (/dev/shm where there is one) so that
// every run meets the page-cache floor, not the disk's write-back of the run
// before; KR_BENCH_TASK_DIR names another folder (with its trailing '/').
std::string TempFile(const char* Name)
{
    std::string dir;
    if (const char* d = std::getenv("KR_BENCH_TASK_DIR"); d && *d) {
        dir = d;
    } else if (access("/dev/shm/", W_OK) == 0) {
        dir = "/dev/shm/";
    } else {
        char tmp[4096];
        GetTempPathA(sizeof tmp, tmp);
        dir = tmp;
    }
    return dir + "kr_bench_" + std::to_string(getpid()) + "_" + Name;
}

// The task's input, written once (it then sits in the page cache, as a file
// just read would), and its output; both removed at exit.
const std::string& TaskInput()
{
    static const std::string in = [] {
        const std::string name = TempFile("in.bin");
        TFileStream f(name, fmCreate);
        const auto& buf = kb::Buffer();
        for (std::int64_t done = 0; done < kTaskBytes; done += static_cast<std::int64_t>(buf.size()))
            f.Write(buf.data(), static_cast<std::int32_t>(std::min<std::int64_t>(kTaskBytes - done, buf.size())));
        std::atexit([] {
            std::remove(TaskInput().c_str());
            std::remove(TempFile("out.bin").c_str());
        });
        return name;
    }();
    return in;
}

// cat In > Out, started directly (no shell).
void Cat(const std::string& In, const std::string& Out)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, 1) < 0)
            _exit(127);
        execlp("cat", "cat", In.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("cat failed");
}

void RegisterTask(const std::string& Impl, const std::string& What, bool TableKernel)
{
    benchmark::RegisterBenchmark(("Task/" + Impl + "/" + What).c_str(), [=](benchmark::State& st) {
        const std::string in = TaskInput(), out = TempFile("out.bin");
        for (auto _ : st) {
            std::remove(out.c_str());  // a new file each run, as a task makes
            if (What == "copy") {
                Cat(in, out);
                continue;
            }
            TKR_rijndael::ForceTableKernel(TableKernel);
            TKR_rijndael cipher(nullptr);
            cipher.SetupKeyFromPassword("benchmark password");
            TKR_rijndael::ForceTableKernel(false);
            TFileStream src(in, fmOpenRead), dst(out, fmCreate);
            const kre::TDataOutcome r = What == "encrypt" ? kre::EncryptPlain(cipher, src, dst, kTaskBytes)
                                                          : kre::DecryptPlain(cipher, src, dst, kTaskBytes);
            if (!r.Ok())
                st.SkipWithError(kre::DataResultName(r.Result));
        }
        st.SetBytesProcessed(st.iterations() * kTaskBytes);
    })->UseRealTime()->Unit(benchmark::kMillisecond);
}

// ---- registration -------------------------------------------------------------

const bool registered = [] {
    using namespace kb;
    RegisterOurs("Rijndael", CipherClassOf<TKR_rijndael>(), {.Impl = "ours", .Decrypt = true});
    RegisterOurs("Rijndael", CipherClassOf<TKR_rijndael>(),
                 {.Impl = "ours-tables", .Decrypt = true, .Key = [](TKR_cipher& C) {
                      TKR_rijndael::ForceTableKernel(true);
                      C.SetupKeyFromPassword("benchmark password");
                      TKR_rijndael::ForceTableKernel(false);
                  }});

    const std::string openssl = OpenSslAesName();
    for (const auto& [mode, evp, enc] : {std::tuple{"CBC", "AES-192-CBC", true}, {"CBC-dec", "AES-192-CBC", false},
                                         {"CFB", "AES-192-CFB", true}, {"CFB-dec", "AES-192-CFB", false},
                                         {"OFB", "AES-192-OFB", true}}) {
        RegisterPeerMode("Rijndael", openssl, mode, [evp, enc] { return OpenSsl(evp, 24, enc); });
    }
    const std::string gcrypt = TKR_rijndael::AesInstructionsAvailable() ? "gcrypt-aesni" : "gcrypt";
    for (const auto& [mode, m, enc] :
         {std::tuple{"CBC", GCRY_CIPHER_MODE_CBC, true}, {"CBC-dec", GCRY_CIPHER_MODE_CBC, false},
          {"CFB", GCRY_CIPHER_MODE_CFB, true}, {"CFB-dec", GCRY_CIPHER_MODE_CFB, false},
          {"OFB", GCRY_CIPHER_MODE_OFB, true}}) {
        RegisterPeerMode("Rijndael", gcrypt, mode, [m, enc] { return Gcrypt(GCRY_CIPHER_AES192, m, 24, enc); });
    }
    RegisterPeer("Rijndael", NettleAesName(), [] {
        auto ctx = std::make_shared<aes192_ctx>();
        aes192_set_encrypt_key(ctx.get(), kPeerKey);
        return Nettle(ctx, reinterpret_cast<nettle_cipher_func*>(&aes192_encrypt), AES_BLOCK_SIZE);
    });
    RegisterPeer("Rijndael", "cryptopp-aesni", [] { return CryptoPp<CryptoPP::AES>(24, true); });
    RegisterPeer("Rijndael", "cryptopp", [] { return CryptoPp<CryptoPP::AES>(24, false); });

    RegisterTask("cat", "copy", false);
    RegisterTask("ours", "encrypt", false);
    RegisterTask("ours", "decrypt", false);
    RegisterTask("ours-tables", "encrypt", true);
    return true;
}();
}  // namespace

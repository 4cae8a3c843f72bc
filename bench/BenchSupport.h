#pragma once
// Shared pieces of the benchmark: our cipher in a mode over calls of 32767
// bytes (as the file tasks make them), and a peer over the same buffer.
// Names follow "<Cipher>/<impl>/<mode>"; main.cpp prints MB/s and the
// ratio ours/best-peer in CBC for each cipher after the run, and the AES
// figures against the peers that use the processor's AES instructions.
#include "KRcrypt.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kb {

constexpr std::int32_t kCall = 32767;
constexpr std::int32_t kCalls = 32;  // about 1 MiB per iteration

inline std::vector<std::uint8_t>& Buffer()
{
    static std::vector<std::uint8_t> buf = [] {
        std::vector<std::uint8_t> b(static_cast<std::size_t>(kCall) * kCalls);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<std::uint8_t>(i * 31 + 7);
        return b;
    }();
    return buf;
}

inline const char* ModeName(TKR_ciphermode m)
{
    switch (m) {
    case cmCBC: return "CBC";
    case cmCFB8bit: return "CFB8";
    case cmCFBblock: return "CFB";
    case cmOFB: return "OFB";
    }
    return "?";
}

// How one of ours is measured: under which implementation name, whether the
// decrypting side is measured too ("<MODE>-dec"), and what to do around
// keying (a kernel switch, say).
struct OursOptions {
    std::string Impl = "ours";
    bool Decrypt = false;
    std::function<void(TKR_cipher&)> Key = [](TKR_cipher& C) { C.SetupKeyFromPassword("benchmark password"); };
};

// Ours: key from a password (the programs' path), then EncryptBuffer (or
// DecryptBuffer) in calls of 32767 bytes.
inline void RegisterOurs(const std::string& name, const TKR_cipherclass& cls, const OursOptions& o = {})
{
    for (bool decrypt : {false, true}) {
        if (decrypt && !o.Decrypt)
            continue;
        for (TKR_ciphermode m : {cmCBC, cmCFB8bit, cmCFBblock, cmOFB}) {
            if (decrypt && m == cmOFB)
                continue;  // the same routine both ways
            const std::string title = name + "/" + o.Impl + "/" + ModeName(m) + (decrypt ? "-dec" : "");
            benchmark::RegisterBenchmark(title.c_str(), [&cls, m, o, decrypt](benchmark::State& st) {
                std::unique_ptr<TKR_cipher> c(cls.Create(nullptr));
                static_cast<TKR_blockcipher*>(c.get())->CipherMode = m;
                o.Key(*c);
                auto& buf = Buffer();
                // 8-bit CFB costs one block per byte: measure it over fewer calls.
                const std::int32_t calls = m == cmCFB8bit ? 2 : kCalls;
                for (auto _ : st) {
                    for (std::int32_t k = 0; k < calls; ++k) {
                        std::uint8_t* p = buf.data() + k * kCall;
                        decrypt ? c->DecryptBuffer(p, p, kCall) : c->EncryptBuffer(p, p, kCall);
                    }
                    benchmark::ClobberMemory();
                }
                st.SetBytesProcessed(st.iterations() * std::int64_t{kCall} * calls);
            });
        }
    }
}

using Encryptor = std::function<void(std::uint8_t*, std::size_t)>;

// A peer in one mode ("CBC", "CBC-dec", ...): Run(buffer, size) over the
// whole buffer, keyed once.
inline void RegisterPeerMode(const std::string& name, const std::string& impl, const std::string& mode,
                             std::function<Encryptor()> make)
{
    benchmark::RegisterBenchmark((name + "/" + impl + "/" + mode).c_str(), [make](benchmark::State& st) {
        auto run = make();
        auto& buf = Buffer();
        for (auto _ : st) {
            run(buf.data(), buf.size());
            benchmark::ClobberMemory();
        }
        st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(buf.size()));
    });
}

// A peer in CBC encryption.
inline void RegisterPeer(const std::string& name, const std::string& impl, std::function<Encryptor()> make)
{
    RegisterPeerMode(name, impl, "CBC", std::move(make));
}

// Each bench file registers its benchmarks from a static initialiser, e.g.
//   static const bool registered = (kb::RegisterOurs("Twofish", CipherClassOf<TKR_twofish>()), ..., true);
}  // namespace kb

#pragma once
// Shared pieces of the benchmark: our cipher in a mode over calls of 32767
// bytes (as the file tasks make them), and a peer over the same buffer.
// Names follow "<Cipher>/<impl>/<mode>"; main.cpp prints MB/s and the
// ratio ours/best-peer in CBC for each cipher after the run.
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

// Ours: key from a password (the programs' path), then EncryptBuffer in
// calls of 32767 bytes.
inline void RegisterOurs(const std::string& name, const TKR_cipherclass& cls)
{
    for (TKR_ciphermode m : {cmCBC, cmCFB8bit, cmCFBblock, cmOFB}) {
        benchmark::RegisterBenchmark((name + "/ours/" + ModeName(m)).c_str(), [&cls, m](benchmark::State& st) {
            std::unique_ptr<TKR_cipher> c(cls.Create(nullptr));
            static_cast<TKR_blockcipher*>(c.get())->CipherMode = m;
            c->SetupKeyFromPassword("benchmark password");
            auto& buf = Buffer();
            // 8-bit CFB costs one block per byte: measure it over fewer calls.
            const std::int32_t calls = m == cmCFB8bit ? 2 : kCalls;
            for (auto _ : st) {
                for (std::int32_t k = 0; k < calls; ++k)
                    c->EncryptBuffer(buf.data() + k * kCall, buf.data() + k * kCall, kCall);
                benchmark::ClobberMemory();
            }
            st.SetBytesProcessed(st.iterations() * std::int64_t{kCall} * calls);
        });
    }
}

// A peer: Encrypt(buffer, size) over the whole buffer in CBC, keyed once.
inline void RegisterPeer(const std::string& name, const std::string& impl,
                         std::function<std::function<void(std::uint8_t*, std::size_t)>()> makeEncryptor)
{
    benchmark::RegisterBenchmark((name + "/" + impl + "/CBC").c_str(), [makeEncryptor](benchmark::State& st) {
        auto enc = makeEncryptor();
        auto& buf = Buffer();
        for (auto _ : st) {
            enc(buf.data(), buf.size());
            benchmark::ClobberMemory();
        }
        st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(buf.size()));
    });
}

// Each bench file registers its benchmarks from a static initialiser, e.g.
//   static const bool registered = (kb::RegisterOurs("Twofish", CipherClassOf<TKR_twofish>()), ..., true);
}  // namespace kb

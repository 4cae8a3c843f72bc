// SHA-1: ours against the peers over the same buffer.
#include "BenchSupport.h"
#include "Sha1.h"

#include <nettle/sha1.h>
#include <openssl/evp.h>

namespace {
// Registers one benchmark named "SHA1/<impl>/HASH" that hashes the whole shared kb::Buffer() each
// iteration through digest, which must write a 20-byte result.
void RegisterHash(const char* impl, std::function<void(const std::uint8_t*, std::size_t, std::uint8_t*)> digest)
{
    benchmark::RegisterBenchmark((std::string("SHA1/") + impl + "/HASH").c_str(), [digest](benchmark::State& st) {
        const auto& buf = kb::Buffer();
        std::uint8_t out[20];
        for (auto _ : st) {
            digest(buf.data(), buf.size(), out);
            // Keeps the digest observable so the hashing is not optimised away.
            benchmark::DoNotOptimize(out);
        }
        // Throughput counts the buffer's full size once per iteration.
        st.SetBytesProcessed(st.iterations() * static_cast<std::int64_t>(buf.size()));
    });
}

const bool registered = [] {
    RegisterHash("ours", [](const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
        // A fresh hasher per call, so setup and finish are timed as they are for the peers.
        TKR_sha1 h(nullptr);
        h.StartDigest();
        // The byte count is narrowed to std::int32_t, so the shared buffer must stay under 2 GiB.
        h.FeedBytes(p, static_cast<std::int32_t>(n));
        h.FinishDigest(out);
    });
    RegisterHash("nettle", [](const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
        sha1_ctx c;
        sha1_init(&c);
        sha1_update(&c, n, p);
        sha1_digest(&c, SHA1_DIGEST_SIZE, out);
    });
    RegisterHash("openssl", [](const std::uint8_t* p, std::size_t n, std::uint8_t* out) {
        // One call does init, update and final; the null size pointer skips reporting the length.
        EVP_Digest(p, n, out, nullptr, EVP_sha1(), nullptr);
    });
    return true;
}();
}  // namespace

#pragma once
// The four chaining modes and the partial-block rule, written afresh from a
// raw block function (an independent library's), so that tests can compare
// our mode code with a second construction of the same definition.
//
//   CBC   C = E(P xor CV), CV = C          P = D(C) xor CV, CV = C
//   CFB   C = P xor E(CV), CV = C
//   OFB   CV = E(CV), C = P xor CV
//   tail  (CBC, CFB, OFB; R = size mod BS bytes at the end of a call):
//         CV = E(CV), out = in xor CV[0..R-1]; the tail is not fed back
//   CFB8  per byte: k = E(CV)[0], c = p xor k, CV = CV[1..] || c
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace ref {

enum class Mode { CBC, CFB8, CFB, OFB };

// One raw block, in to out (they may be the same buffer).
using BlockFn = std::function<void(const std::uint8_t* in, std::uint8_t* out)>;

class Chain {
public:
    // The initial vector is the encryption of a zero block, as the key set-up
    // from a password makes it.
    Chain(std::size_t blockBytes, BlockFn encrypt, BlockFn decrypt)
        : bs(blockBytes), E(std::move(encrypt)), D(std::move(decrypt)), cv(blockBytes, 0)
    {
        E(cv.data(), cv.data());
    }

    // One call of n bytes; the register carries on to the next call.
    void Run(Mode m, bool encrypt, const std::uint8_t* in, std::uint8_t* out, std::size_t n)
    {
        if (m == Mode::CFB8) {
            std::vector<std::uint8_t> ks(bs);
            for (std::size_t i = 0; i < n; ++i) {
                E(cv.data(), ks.data());
                const std::uint8_t x = in[i], y = static_cast<std::uint8_t>(x ^ ks[0]);
                out[i] = y;
                cv.erase(cv.begin());
                cv.push_back(encrypt ? y : x);
            }
            return;
        }
        std::vector<std::uint8_t> p(bs), c(bs);
        std::size_t i = 0;
        for (; i + bs <= n; i += bs) {
            p.assign(in + i, in + i + bs);
            if (m == Mode::CBC && encrypt) {
                for (std::size_t j = 0; j < bs; ++j) c[j] = static_cast<std::uint8_t>(p[j] ^ cv[j]);
                E(c.data(), c.data());
                cv = c;
            } else if (m == Mode::CBC) {
                D(p.data(), c.data());
                for (std::size_t j = 0; j < bs; ++j) c[j] = static_cast<std::uint8_t>(c[j] ^ cv[j]);
                cv = p;
            } else {
                E(cv.data(), cv.data());
                for (std::size_t j = 0; j < bs; ++j) c[j] = static_cast<std::uint8_t>(p[j] ^ cv[j]);
                if (m == Mode::CFB)
                    cv = encrypt ? c : p;
            }
            std::copy(c.begin(), c.end(), out + i);
        }
        if (i < n) {
            E(cv.data(), cv.data());
            for (std::size_t j = 0; i + j < n; ++j) out[i + j] = static_cast<std::uint8_t>(in[i + j] ^ cv[j]);
        }
    }

private:
    std::size_t bs;
    BlockFn E, D;
    std::vector<std::uint8_t> cv;
};

}  // namespace ref

#pragma once
// Reference chaining modes for cross-checks: the four modes with the
// partial-block rule, over any block function given as std::function (an
// independent library's block cipher), in the simplest form that states them.
//
//   ref::Chain chain(enc, dec, 16);        // initial vector := E(zero block)
//   chain.Encrypt(ref::Mode::CBC, buf, 7);  // in place, the chain runs on
//   chain.Encrypt(ref::Mode::CBC, buf + 7, 9);
//
// CBC, full-block CFB and OFB end a call that is not a whole number of blocks
// with a keystream tail: CV := E(CV), the tail bytes xor CV, and nothing is
// fed back. 8-bit CFB is byte by byte: one block encryption per byte, the
// register shifted left and the ciphertext byte appended.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace ref {

using Bytes = std::vector<std::uint8_t>;
using BlockFn = std::function<void(const std::uint8_t* In, std::uint8_t* Out)>;

enum class Mode { CBC, CFB8, CFB, OFB };

class Chain {
public:
    // Without an initial vector the chain starts from E(zero block).
    Chain(BlockFn Enc, BlockFn Dec, std::size_t BlockBytes) : enc(std::move(Enc)), dec(std::move(Dec)), bs(BlockBytes)
    {
        start.assign(bs, 0);
        enc(start.data(), start.data());
        cv = start;
    }
    Chain(BlockFn Enc, BlockFn Dec, std::size_t BlockBytes, Bytes IV)
        : enc(std::move(Enc)), dec(std::move(Dec)), bs(BlockBytes), start(std::move(IV))
    {
        if (start.size() != bs)
            throw std::invalid_argument("initial vector is not one block");
        cv = start;
    }

    void Restart() { cv = start; }
    const Bytes& Register() const { return cv; }
    const Bytes& Start() const { return start; }

    // One call of N bytes, in place.
    void Encrypt(Mode M, std::uint8_t* P, std::size_t N) { Run(M, P, N, true); }
    void Decrypt(Mode M, std::uint8_t* P, std::size_t N) { Run(M, P, N, false); }

    // Successive calls of the given sizes over a copy of Data.
    Bytes Encrypt(Mode M, Bytes Data, const std::vector<std::size_t>& Cuts) { return Cut(M, std::move(Data), Cuts, true); }
    Bytes Decrypt(Mode M, Bytes Data, const std::vector<std::size_t>& Cuts) { return Cut(M, std::move(Data), Cuts, false); }

private:
    BlockFn enc, dec;
    std::size_t bs;
    Bytes start, cv;

    Bytes Cut(Mode M, Bytes Data, const std::vector<std::size_t>& Cuts, bool Forward)
    {
        std::size_t at = 0;
        for (std::size_t n : Cuts) {
            if (at + n > Data.size())
                throw std::invalid_argument("cuts exceed the data");
            Run(M, Data.data() + at, n, Forward);
            at += n;
        }
        if (at != Data.size())
            throw std::invalid_argument("cuts do not cover the data");
        return Data;
    }

    void Run(Mode M, std::uint8_t* P, std::size_t N, bool Forward)
    {
        if (M == Mode::CFB8) {
            Bytes ks(bs);
            for (std::size_t i = 0; i < N; ++i) {
                enc(cv.data(), ks.data());
                const std::uint8_t in = P[i];
                P[i] = static_cast<std::uint8_t>(in ^ ks[0]);
                const std::uint8_t c = Forward ? P[i] : in;
                cv.erase(cv.begin());
                cv.push_back(c);
            }
            return;
        }
        std::size_t i = 0;
        for (; i + bs <= N; i += bs) {
            std::uint8_t* b = P + i;
            Bytes in(b, b + bs);
            switch (M) {
            case Mode::CBC:
                if (Forward) {
                    for (std::size_t j = 0; j < bs; ++j)
                        b[j] ^= cv[j];
                    enc(b, b);
                    cv.assign(b, b + bs);
                } else {
                    dec(b, b);
                    for (std::size_t j = 0; j < bs; ++j)
                        b[j] ^= cv[j];
                    cv = in;
                }
                break;
            case Mode::CFB:
                enc(cv.data(), cv.data());
                for (std::size_t j = 0; j < bs; ++j)
                    b[j] ^= cv[j];
                cv = Forward ? Bytes(b, b + bs) : in;
                break;
            case Mode::OFB:
                enc(cv.data(), cv.data());
                for (std::size_t j = 0; j < bs; ++j)
                    b[j] ^= cv[j];
                break;
            case Mode::CFB8: break;
            }
        }
        if (i < N) {  // the tail: encryption in both directions, not fed back
            enc(cv.data(), cv.data());
            for (std::size_t j = 0; i + j < N; ++j)
                P[i + j] ^= cv[j];
        }
    }
};

}  // namespace ref

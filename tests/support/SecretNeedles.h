#pragma once
// The needles of a password for the free() scan: the password itself,
// however a copy of it was cut, and the key it gives any cipher.
#include "FreeScan.h"
#include "TestBytes.h"

#include <stdexcept>
#include <string>

namespace testutil {

// Every window of 16 characters (the shortest needle) under "password", so
// that a copy that lost its first characters is seen too; and under "key"
// the first 16 bytes of the password's SHA-1, which every key holds whatever
// its cipher (a key is the digest's first min(160, key size) bits, and 128
// bits is the smallest key size).
inline void SecretNeedles(TFreeScan& Scan, const std::string& Password)
{
    if (Password.size() < 16)
        throw std::invalid_argument("a password needle needs 16 characters or more");
    Scan.Needle("password", Password.data(), Password.size(), 16, 1);
    Scan.Needle("key", tb::Sha1Of(Password).data(), 16);
}

}  // namespace testutil

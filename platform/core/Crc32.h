#pragma once
// CRC-32 as zlib, PNG and ISO-HDLC use it (ITU-T V.42): the reflected
// polynomial 0xEDB88320, the register preset to all ones and the result
// complemented. The running value is kept as zlib keeps it, so a checksum
// starts from 0 and each call's result is the final value of the bytes so
// far: Crc32Update(Crc32Update(0, A), B) is the CRC of A followed by B.
#include <cstddef>
#include <cstdint>

namespace kr {

// The fastest kernel this processor runs: carry-less multiplication folding
// where the processor has PCLMULQDQ, else the portable tables.
std::uint32_t Crc32Update(std::uint32_t Crc, const void* Data, std::size_t Size);

// The portable kernel alone (slicing by eight), for processors without the
// instruction and as the tests' second opinion.
std::uint32_t Crc32UpdatePortable(std::uint32_t Crc, const void* Data, std::size_t Size);

// True when Crc32Update folds with PCLMULQDQ on this processor.
bool Crc32UsesFolding();

}  // namespace kr

#include "SysUtils.h"

void SecureFill(void* Buffer, std::size_t Size, std::uint8_t Value) noexcept
{
    volatile std::uint8_t* p = static_cast<volatile std::uint8_t*>(Buffer);
    for (std::size_t i = 0; i < Size; ++i)
        p[i] = Value;
}

void SecureZero(void* Buffer, std::size_t Size) noexcept { SecureFill(Buffer, Size, 0); }

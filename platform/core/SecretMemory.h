#pragma once
// Memory for secrets (passwords, keys, plaintext) that is wiped before the
// heap gets it back: an allocator that wipes what it frees, a byte buffer
// on it, and owned text on it.
#include "SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kr {

// std::allocator whose deallocate wipes the block first; a container that
// grows through it wipes each block it leaves, as well as its last one.
template <class T>
struct TWipingAllocator {
    using value_type = T;

    TWipingAllocator() noexcept = default;
    template <class U>
    TWipingAllocator(const TWipingAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t N) { return std::allocator<T>().allocate(N); }
    void deallocate(T* P, std::size_t N) noexcept
    {
        SecureZero(P, N * sizeof(T));
        std::allocator<T>().deallocate(P, N);
    }

    template <class U>
    bool operator==(const TWipingAllocator<U>&) const noexcept
    {
        return true;
    }
};

using TSecretBytes = std::vector<std::uint8_t, TWipingAllocator<std::uint8_t>>;

// Owned text that holds a secret. Its characters are on the heap from the
// start, never in the string object's own short-text buffer (which no
// allocator sees), so every byte it ever held is wiped when it goes.
class TSecretString : public std::basic_string<char, std::char_traits<char>, TWipingAllocator<char>> {
    using Base = std::basic_string<char, std::char_traits<char>, TWipingAllocator<char>>;
    // More than any short-text buffer holds.
    static constexpr std::size_t HeapCapacity = 32;

public:
    TSecretString() { reserve(HeapCapacity); }
    TSecretString(const char* Data, std::size_t Size)
    {
        reserve(Size < HeapCapacity ? HeapCapacity : Size);
        assign(Data, Size);
    }
    explicit TSecretString(std::string_view Text) : TSecretString(Text.data(), Text.size()) {}
    // A copy of short text would go into the short-text buffer.
    TSecretString(const TSecretString& Other) : TSecretString(Other.data(), Other.size()) {}
    // The moved text keeps its heap block; the source is left empty (and is
    // not for holding a secret again).
    TSecretString(TSecretString&&) noexcept = default;
    TSecretString& operator=(const TSecretString& Other)
    {
        if (this != &Other) {
            reserve(Other.size() < HeapCapacity ? HeapCapacity : Other.size());
            assign(Other.data(), Other.size());
        }
        return *this;
    }
    TSecretString& operator=(TSecretString&&) noexcept = default;
    ~TSecretString() = default;
};

}  // namespace kr

#pragma once
// The run-time library's base exception and the few helpers that every
// layer shares. Single-byte strings throughout (the programs' texts are ANSI).
#include <cstdint>
#include <exception>
#include <string>

// Base of every exception the system raises; carries a fixed message.
class Exception : public std::exception {
public:
    explicit Exception(std::string Msg) : Message(std::move(Msg)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// Overwrites memory in a way the optimiser may not drop (key material).
void SecureZero(void* Buffer, std::size_t Size) noexcept;
void SecureFill(void* Buffer, std::size_t Size, std::uint8_t Value) noexcept;

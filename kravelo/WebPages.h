#pragma once
// The web pages that the program opens, in one place.
namespace webpages {
// The maker's home page (the Romanian interface opens it).
inline constexpr const char* MakerHome = "https://kravelo.example/";
// The maker's English page (the English interface opens it).
inline constexpr const char* MakerEnglish = "https://kravelo.example/en/";
// The web site of the operating system's maker.
inline constexpr const char* SystemMaker = "https://www.kernel.org/";
}  // namespace webpages

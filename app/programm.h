#pragma once
// The program's name and version, and the names it carried before: data folders and the
// database file of an earlier name are taken over once.

#include <array>

namespace programm {

inline constexpr const char* PROGRAMM = "Lumeranthe";
inline constexpr const char* VERSION = "0.9.1";
// Newest first; takeovers try them in this order.
inline constexpr std::array<const char*, 2> FRUEHERE_NAMEN = {"Orbintaler", "Welkosandt"};

}  // namespace programm

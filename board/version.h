// Zindo's release, in one place: the door's name on the status line and in
// DEBUG.MUL, its name on the echo, every program's --version, and (read by
// CMakeLists.txt) the version of the packages and the library. Only data.
#pragma once

namespace board {

// Major, a dot, two digits of minor, then the stage letter. CMakeLists.txt
// takes "2.00b" as 2.0.0.
inline constexpr char kVersion[] = "2.00b";

// What the door calls itself where a version is shown: "Zindo v2.00b".
inline constexpr char kProgramTitle[] = "Zindo v";

}  // namespace board

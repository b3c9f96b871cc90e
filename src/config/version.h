#pragma once

namespace zedade {

// The program's own version ("1.2"), from the project's version in CMakeLists.txt. A function, so
// that a version change rebuilds only its file and not everything that includes this header.
const char* ProgramVersion();

}  // namespace zedade

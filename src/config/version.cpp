#include "config/version.h"

#include "config/build_config.h"

namespace zedade {

const char* ProgramVersion() { return kProgramVersion; }

}  // namespace zedade

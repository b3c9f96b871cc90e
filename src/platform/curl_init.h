#pragma once

namespace zedade {

// Initialises libcurl for the whole process, once, whichever thread calls first; every user of
// libcurl calls it before its first handle. Never undone: other threads may still be using
// libcurl at exit.
void EnsureCurlReady();

}  // namespace zedade

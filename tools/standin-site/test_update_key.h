#pragma once

// THROW-AWAY TEST KEY. The stand-in site signs the update it serves with this private key; the
// "demo" and "tests" presets build the program with its public half. It is public in this
// repository, so it proves nothing: never build a release with it.
namespace standin {

inline constexpr const char* kTestUpdatePrivateKey = "8TNAySMxMxdBzNlVj+EkxgTwg8DWMZF2eXUQAVvGE3E=";
inline constexpr const char* kTestUpdatePublicKey = "imVWt2EloLIO+RP2PJrdMxFlFxeF6PlJRNgGkuVOIoo=";

// Another throw-away key, for signatures that the program must refuse.
inline constexpr const char* kOtherPrivateKey = "rykGR/Pe/BIEaGi8Fa59elz3HzhWIur5TOIKo/AcbC4=";

}  // namespace standin

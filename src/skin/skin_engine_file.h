#pragma once

#include <string>

namespace zedade {

// The engine library's file name and the export the program calls.
inline constexpr char kSkinEngineFileName[] = "SkinH_EL.dll";
inline constexpr char kSkinEngineExport[] = "SkinH_AttachRes";

// The folder where the engine lives: the executable's folder unless a test has set another.
std::string SkinEngineFolder();
// Sets that folder; an empty folder restores the executable's. For tests; UI thread only.
void SetSkinEngineFolder(const std::string& folder);

// The engine's path, built afresh from the folder on every call.
std::string SkinEnginePath();

// The engine that an installation carries in its private library folder (lib/zedade beside the
// executable's bin folder), which is read-only to the users who run it. A test may set another.
std::string InstalledSkinEnginePath();
// Sets that path; an empty path restores the installation's. For tests; UI thread only.
void SetInstalledSkinEnginePath(const std::string& path);

// Makes sure an engine file is there to bind. Anything already in the engine's folder under its
// name, a file of any content or a folder, is left untouched and used as found. An installed
// engine means nothing is written: an installed program writes no files beside itself, whoever
// runs it. Otherwise the carried image is written and the file hidden. Failures are not reported:
// the binding finds out.
void EnsureSkinEngine();

}  // namespace zedade

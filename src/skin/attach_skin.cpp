#include "skin/attach_skin.h"

#include <dlfcn.h>

#include <string>

#include "platform/fatal.h"
#include "platform/text.h"
#include "skin/engine/skin_engine.h"
#include "skin/skin_data.h"
#include "skin/skin_engine_file.h"

namespace zedade {
namespace {

struct EngineBinding {
  void* library = nullptr;
  skin_engine::AttachRes attachRes = nullptr;
};

std::string lastLoadError() {
  const char* message = dlerror();
  return message ? message : "unknown error";
}

[[noreturn]] void failToBind(const std::string& reason) {
  FatalError(std::string("无法加载皮肤引擎 ") + kSkinEngineFileName + " 的 " + kSkinEngineExport + "：" + reason);
}

// Searched beside the program, then in the installation's private folder, then by the system's
// ordinary library search. The first library found stays the engine: one that loads but lacks the
// export is not passed over for another copy further down the search.
EngineBinding bindEngine() {
  void* library = nullptr;
  std::string errors;
  for (const std::string& name : {SkinEnginePath(), InstalledSkinEnginePath(), std::string(kSkinEngineFileName)}) {
    library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
    errors += (errors.empty() ? "" : "; ") + lastLoadError();
  }
  if (library == nullptr) failToBind(errors);
  dlerror();
  void* address = dlsym(library, kSkinEngineExport);
  if (address == nullptr) failToBind(lastLoadError());
  return EngineBinding{library, reinterpret_cast<skin_engine::AttachRes>(address)};
}

// Bound once, at the first use; never unloaded.
const EngineBinding& engine() {
  static const EngineBinding binding = bindEngine();
  return binding;
}

}  // namespace

void AttachSkin(int n) {
  EnsureSkinEngine();
  const ByteBlock skin = SkinBlock(n);
  static const char kNoPassword[] = "";
  engine().attachRes(reinterpret_cast<const unsigned char*>(skin.data()), static_cast<int>(skin.size()), kNoPassword, 0,
                     0, 0);
}

void* SkinEngineSymbol(const char* name) { return dlsym(engine().library, name); }

}  // namespace zedade

#include "frame/process/throw_site.h"

#include <dlfcn.h>

#include "frame/process/app_title.h"

namespace frame {
namespace {
thread_local const void* g_throw_site = nullptr;
}  // namespace

const void* last_throw_site() noexcept { return g_throw_site; }

void note_throw_site(const void* address) noexcept { g_throw_site = address; }

CodeLocation locate_code(const void* address) {
  Dl_info info{};
  if (address != nullptr && dladdr(address, &info) != 0 && info.dli_fbase != nullptr) {
    QString module = QString::fromLocal8Bit(info.dli_fname);
    // The main program is reported under the name it was started by, which
    // may be empty or relative; its file is the one the kernel names.
    if (module.isEmpty() || !module.contains(u'/')) module = program_file_path();
    module = module.mid(module.lastIndexOf(u'/') + 1);
    return {module, reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase)};
  }
  const QString path = program_file_path();
  return {path.mid(path.lastIndexOf(u'/') + 1), reinterpret_cast<std::uintptr_t>(address)};
}

}  // namespace frame

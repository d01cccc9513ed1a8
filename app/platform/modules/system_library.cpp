/*
 * Opens a library with dlopen and looks names up with dlsym, keeping in error_ only the first
 * failure: the loader's text, or the first missing function.
 */
#include "app/platform/modules/system_library.h"

#include <dlfcn.h>

namespace tarn::platform {

SystemLibrary::SystemLibrary(const char* soname) : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
  if (!handle_) error_ = QString::fromLocal8Bit(::dlerror());
}

void* SystemLibrary::symbol(const char* name) {
  if (!handle_) return nullptr;
  void* found = ::dlsym(handle_, name);
  if (!found && error_.isEmpty()) error_ = QStringLiteral("no function %1").arg(QLatin1String(name));
  return found;
}

}  // namespace tarn::platform

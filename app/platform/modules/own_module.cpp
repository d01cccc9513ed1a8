#include "app/platform/modules/own_module.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <dlfcn.h>

namespace tarn::platform {

void* ownModuleEntry(const char* fileName, const char* symbol) {
  Dl_info self{};
  if (::dladdr(reinterpret_cast<void*>(&ownModuleEntry), &self) == 0 || !self.dli_fname) return nullptr;
  const QDir here = QFileInfo(QFile::decodeName(self.dli_fname)).absoluteDir();
  const QString file = QString::fromLatin1(fileName);
  for (const QString& path : {here.filePath(file), here.filePath(QStringLiteral("../lib/") + file)}) {
    if (!QFileInfo::exists(path)) continue;
    // Kept: what a module registers (GLib's types, a parser's tables) cannot be unloaded.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      qWarning().noquote() << "[modules]" << file << "could not be loaded:" << ::dlerror();
      return nullptr;
    }
    if (void* entry = ::dlsym(handle, symbol)) return entry;
    qWarning().noquote() << "[modules]" << file << "has no" << symbol;
    return nullptr;
  }
  qWarning().noquote() << "[modules]" << file << "is not beside the app";
  return nullptr;
}

}  // namespace tarn::platform

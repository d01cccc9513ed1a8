/*
 * Stores a function rather than the shell, so each shellServices() call asks it afresh; null until
 * one is set.
 */
#include "app/registry/shell_services.h"

namespace tarn::shell {

namespace {
ShellServicesSource& source() {
  static ShellServicesSource s = nullptr;
  return s;
}
}  // namespace

ShellServices* shellServices() { return source() ? source()() : nullptr; }

void setShellServicesSource(ShellServicesSource s) { source() = s; }

}  // namespace tarn::shell

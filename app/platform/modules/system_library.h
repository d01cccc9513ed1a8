#pragma once
// A library of the system that only some paths need, opened at the first of them rather than
// with the app (the loader's work at start grows with every library loaded then).

#include <QtCore/QString>

namespace tarn::platform {

class SystemLibrary {
 public:
  // Opens `soname` from the system's library path; kept for the process's life, since what a
  // library registers (GObject's types, PAM's modules) cannot be unloaded.
  explicit SystemLibrary(const char* soname);

  // Why it could not be opened, or which function it lacked.
  const QString& error() const { return error_; }

  // Sets `function` to the library's `name`; false (and `error` says which) when it has none.
  template <typename Function>
  bool find(Function& function, const char* name) {
    function = reinterpret_cast<Function>(symbol(name));
    return function != nullptr;
  }

 private:
  void* symbol(const char* name);

  void* handle_ = nullptr;
  QString error_;
};

}  // namespace tarn::platform

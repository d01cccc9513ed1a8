#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

namespace tarn::platform {

namespace {
UnhandledErrorHook& hookSlot() {
  static UnhandledErrorHook hook;
  return hook;
}
}  // namespace

UnhandledErrorHook setUnhandledErrorHook(UnhandledErrorHook hook) {
  auto previous = std::move(hookSlot());
  hookSlot() = std::move(hook);
  return previous;
}

QString describeError(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");  // not a std::exception: there is no text to give
  }
  return QStringLiteral("unknown error");
}

void reportUnhandled(std::exception_ptr error, const QString& context) {
  if (auto& hook = hookSlot()) {
    auto keep = hook;  // the hook may replace itself
    keep(error, context);
    return;
  }
  qWarning().noquote() << "[async]" << (context.isEmpty() ? QStringLiteral("detached task") : context) + ":"
                       << describeError(error);
}

}  // namespace tarn::platform

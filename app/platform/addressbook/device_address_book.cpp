/*
 * Turns the module's callback-driven read into one awaitable result with a time limit. The
 * module's callbacks and a timer share one promise, and whichever settles it first decides between
 * the cards and AddressBookUnavailable.
 */
#include "app/platform/addressbook/device_address_book.h"

#include "app/platform/addressbook/eds_module.h"
#include "app/platform/async/promise.h"
#include "app/platform/modules/own_module.h"

#include <QtCore/QTimer>

namespace tarn::platform {

namespace {

eds::StartRead loadModule() {
  // Looked up once per process; a null result is kept too, so later reads throw as well.
  static const auto start = reinterpret_cast<eds::StartRead>(ownModuleEntry(eds::kModuleFile, eds::kStartRead));
  return start;
}

}  // namespace

QCoro::Task<QList<DeviceCard>> readDeviceAddressBooks(std::chrono::milliseconds bound) {
  const eds::StartRead start = loadModule();
  if (!start) throw AddressBookUnavailable("the address book module is not installed");
  Promise<QList<DeviceCard>> done;
  auto unavailable = [done](const QString& why) mutable {
    if (!done.isSettled()) done.reject(std::make_exception_ptr(AddressBookUnavailable(why.toStdString())));
  };
  std::unique_ptr<eds::Read> read =
      start({[done](QList<DeviceCard> cards) mutable { done.resolve(std::move(cards)); }, unavailable});
  // A service that never answers: the read ends as unavailable, and what is on its way stops.
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&read, unavailable]() mutable {
    // Cancelling drops the module's callbacks, so the promise must be rejected here or the caller
    // would wait forever.
    read->cancel();
    unavailable(QStringLiteral("the address book service did not answer"));
  });
  timer.start(bound);
  co_return co_await done;
}

}  // namespace tarn::platform

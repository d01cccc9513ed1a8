#pragma once
// The computer's own address book: the user's enabled books in Evolution Data Server, read over
// its D-Bus service with libebook, which is in a module of its own loaded on the first read
// (eds_module.h). Read only: nothing is ever written to them. Without the service (no session
// bus, not installed, no answer within the bound) or the module, the read throws
// AddressBookUnavailable, so that screens can say the computer has no address book.
// Threading: event loop only (GLib's callbacks run on the main context, which Qt's event
// dispatcher turns on Linux).

#include "app/platform/addressbook/device_card.h"

#include <QtCore/QList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <stdexcept>

namespace tarn::platform {

class AddressBookUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every contact of every enabled address book, in the books' order. A book that cannot be opened
// is left out; no service at all throws AddressBookUnavailable.
QCoro::Task<QList<DeviceCard>> readDeviceAddressBooks(std::chrono::milliseconds bound = std::chrono::seconds(15));

}  // namespace tarn::platform

#pragma once
// The computer's own address book as the people screen and the caller names read it.
//
// PlatformDeviceContactsSource reads the user's books through readDeviceAddressBooks (never
// writes them). The books carry no permission of their own on this desktop, so the access is
// the user's consent given in the app: it is asked for before the first read ("notAsked"), and
// once given it is kept device-wide under "velk.device_contacts.allowed". No service at all
// makes listContacts throw platform::AddressBookUnavailable, which the screens name.
// InertDeviceContactsSource: reports itself unsupported and lists nothing.
// Threading: event loop only.

#include "app/core/accounts/secure_store.h"
#include "app/core/directory/phonebook.h"
#include "app/platform/addressbook/device_address_book.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::contacts {

enum class DeviceContactsAccess { unsupported, notAsked, granted, denied };
QString deviceAccessName(DeviceContactsAccess access);  // "unsupported", "notAsked", ...

// The cards as contacts of book device: cards without a number are left out, a card without a
// name is named by its company, else its first number; sorted by the lower-cased name.
QList<BookContact> deviceBookContacts(const QList<platform::DeviceCard>& cards);

class DeviceContactsSource {
 public:
  virtual ~DeviceContactsSource() = default;
  virtual bool supported() const = 0;
  // Reads the access state, never asks; a failure reads as denied.
  virtual QCoro::Task<DeviceContactsAccess> accessStatus() = 0;
  // The user asked for the address book: the consent is given (and kept).
  virtual QCoro::Task<DeviceContactsAccess> requestContactsAccess() = 0;
  virtual QCoro::Task<QList<BookContact>> listContacts() = 0;
  virtual void openSettings() = 0;
};

class InertDeviceContactsSource final : public DeviceContactsSource {
 public:
  bool supported() const override { return false; }
  QCoro::Task<DeviceContactsAccess> accessStatus() override;
  QCoro::Task<DeviceContactsAccess> requestContactsAccess() override;
  QCoro::Task<QList<BookContact>> listContacts() override;
  void openSettings() override {}
};

inline constexpr const char* kDeviceContactsAllowedKey = "velk.device_contacts.allowed";

class PlatformDeviceContactsSource final : public DeviceContactsSource {
 public:
  using Reader = std::function<QCoro::Task<QList<platform::DeviceCard>>()>;
  // `store` keeps the consent (none: for this run only); `reader` reads the books (tests).
  explicit PlatformDeviceContactsSource(core::SecureStore* store, Reader reader = {});
  bool supported() const override { return true; }
  QCoro::Task<DeviceContactsAccess> accessStatus() override;
  QCoro::Task<DeviceContactsAccess> requestContactsAccess() override;
  QCoro::Task<QList<BookContact>> listContacts() override;
  // The desktop has no permission page for the address book: nothing to open.
  void openSettings() override {}

 private:
  core::SecureStore* store_;
  Reader reader_;
  std::shared_ptr<std::optional<bool>> allowed_ = std::make_shared<std::optional<bool>>();
};

// The platform source over the device-wide store (the inert one when the device contacts are
// switched off for this computer).
extern const platform::Provider<std::shared_ptr<DeviceContactsSource>> deviceContactsSourceProvider;

// Every contact of the computer's address book, read again for each account: empty when the
// book is unsupported, not allowed yet or fails to read (the failure is logged).
extern const platform::FutureProvider<QList<BookContact>> deviceContactsProvider;

}  // namespace tarn::contacts

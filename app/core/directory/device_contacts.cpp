/*
 * Turns the computer's address cards into contacts and lets them through only after the user's
 * consent. deviceContactsProvider asks the source for its access state first and lists the books
 * only when that is granted; a failure on the way ends as an empty list. The consent lives in a
 * shared flag that is filled from the secure store on first use, or set directly when the user
 * agrees. Without a store the flag alone carries it.
 */
#include "app/core/directory/device_contacts.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/directory/logged_outcome.h"
#include "app/platform/async/handled_failure.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tarn::contacts {

QString deviceAccessName(DeviceContactsAccess access) {
  switch (access) {
    case DeviceContactsAccess::unsupported:
      return QStringLiteral("unsupported");
    case DeviceContactsAccess::notAsked:
      return QStringLiteral("notAsked");
    case DeviceContactsAccess::granted:
      return QStringLiteral("granted");
    case DeviceContactsAccess::denied:
      return QStringLiteral("denied");
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new enumerator is not handled.
  return {};
}

QList<BookContact> deviceBookContacts(const QList<platform::DeviceCard>& cards) {
  QList<BookContact> out;
  for (const platform::DeviceCard& card : cards) {
    QStringList phones;
    for (const QString& p : card.phones)
      if (const QString t = p.trimmed(); !t.isEmpty()) phones.append(t);
    if (phones.isEmpty()) continue;
    BookContact c;
    c.book = ContactBook::device;
    // A card without an id gets its place among the contacts kept so far, counted before sorting:
    // with two contacts already in the list it becomes "2". Skipped cards do not count.
    c.id = card.id.isEmpty() ? QString::number(out.size()) : card.id;
    c.company = card.organisation.trimmed();
    c.displayName = card.name.trimmed();
    if (c.displayName.isEmpty()) c.displayName = c.company;
    if (c.displayName.isEmpty()) c.displayName = phones.first();
    c.firstName = card.givenName;
    c.lastName = card.familyName;
    c.phone = phones.first();
    // The second usable number becomes the mobile by position alone; further numbers are dropped.
    c.mobile = phones.size() > 1 ? phones.at(1) : QString();
    c.email = card.emails.isEmpty() ? QString() : card.emails.first();
    out.append(c);
  }
  // Names that differ only in case compare equal, and the stable sort then leaves those cards in
  // the order they were read.
  std::stable_sort(out.begin(), out.end(), [](const BookContact& a, const BookContact& b) {
    return a.displayName.toLower() < b.displayName.toLower();
  });
  return out;
}

QCoro::Task<DeviceContactsAccess> InertDeviceContactsSource::accessStatus() {
  co_return DeviceContactsAccess::unsupported;
}
QCoro::Task<DeviceContactsAccess> InertDeviceContactsSource::requestContactsAccess() {
  co_return DeviceContactsAccess::unsupported;
}
QCoro::Task<QList<BookContact>> InertDeviceContactsSource::listContacts() { co_return QList<BookContact>{}; }

PlatformDeviceContactsSource::PlatformDeviceContactsSource(core::SecureStore* store, Reader reader)
    : store_(store), reader_(std::move(reader)) {
  if (!reader_) reader_ = [] { return platform::readDeviceAddressBooks(); };
}

QCoro::Task<DeviceContactsAccess> PlatformDeviceContactsSource::accessStatus() {
  // The coroutine holds its own reference to the flag, so the flag outlives the source if that is
  // destroyed during the store read.
  const std::shared_ptr<std::optional<bool>> allowed = allowed_;
  if (!allowed->has_value() && store_) {
    core::SecureStore* store = store_;
    QCoro::Task<platform::Outcome<std::optional<QString>>> reading =
        loggedOutcome([store] { return store->read(QString::fromLatin1(kDeviceContactsAllowedKey)); },
                      "the address book consent could not be read");
    const platform::Outcome<std::optional<QString>> stored = co_await std::move(reading);
    // The flag stays empty after a failed read, so the next call tries the store again instead of
    // remembering the refusal.
    if (!stored) {
      const DeviceContactsAccess denied = DeviceContactsAccess::denied;
      co_return denied;
    }
    // Checked again because requestContactsAccess may have set the flag during the wait; the older
    // stored value must not undo that consent.
    if (!allowed->has_value()) *allowed = stored.value() == u"1";
  }
  // An unset flag (no store) and a stored value other than "1" both come out as notAsked.
  const DeviceContactsAccess access =
      allowed->value_or(false) ? DeviceContactsAccess::granted : DeviceContactsAccess::notAsked;
  co_return access;
}

QCoro::Task<DeviceContactsAccess> PlatformDeviceContactsSource::requestContactsAccess() {
  const std::shared_ptr<std::optional<bool>> allowed = allowed_;
  *allowed = true;
  if (store_) {
    // Not kept, the consent holds for this run.
    core::SecureStore* store = store_;
    QCoro::Task<platform::Outcome<void>> writing = loggedOutcome(
        [store] { return store->write(QString::fromLatin1(kDeviceContactsAllowedKey), QStringLiteral("1")); },
        "the address book consent could not be kept");
    co_await std::move(writing);
  }
  const DeviceContactsAccess granted = DeviceContactsAccess::granted;
  co_return granted;
}

QCoro::Task<QList<BookContact>> PlatformDeviceContactsSource::listContacts() {
  // The copy keeps the callable, and whatever it captured, alive until the read ends, even if the
  // source goes away first.
  const Reader reader = reader_;
  QCoro::Task<QList<platform::DeviceCard>> reading = reader();
  const QList<platform::DeviceCard> cards = co_await std::move(reading);
  const QList<BookContact> contacts = deviceBookContacts(cards);
  co_return contacts;
}

const platform::Provider<std::shared_ptr<DeviceContactsSource>> deviceContactsSourceProvider(
    QStringLiteral("deviceContactsSourceProvider"), [](platform::Ref& ref) -> std::shared_ptr<DeviceContactsSource> {
      // A null store is a valid result here: with no account services the source is still made.
      core::SecureStore* store = nullptr;
      try {
        if (core::AccountServices* services = ref.watch(core::accountServicesProvider))
          store = &services->secureStore();
      } catch (const std::exception&) {
        platform::noteHandledFailure("core.directory", "no account services: the consent lasts this run");
      }
      return std::make_shared<PlatformDeviceContactsSource>(store);
    });

const platform::FutureProvider<QList<BookContact>> deviceContactsProvider(
    QStringLiteral("deviceContactsProvider"), [](platform::Ref& ref) -> QCoro::Task<QList<BookContact>> {
      (void)ref.watch(core::accountEpochProvider);
      // The local pointer keeps the source alive across the waits below, where the inner lambda
      // refers to it.
      const std::shared_ptr<DeviceContactsSource> source = ref.watch(deviceContactsSourceProvider);
      if (!source || !source->supported()) co_return QList<BookContact>{};
      QCoro::Task<platform::Outcome<QList<BookContact>>> reading = loggedOutcome(
          [&source]() -> QCoro::Task<QList<BookContact>> {
            QCoro::Task<DeviceContactsAccess> asking = source->accessStatus();
            // Read only after the user allowed it.
            if (co_await std::move(asking) != DeviceContactsAccess::granted) co_return QList<BookContact>{};
            QCoro::Task<QList<BookContact>> listing = source->listContacts();
            co_return co_await std::move(listing);
          },
          "the address book not read");
      platform::Outcome<QList<BookContact>> found = co_await std::move(reading);
      co_return found ? std::move(found).value() : QList<BookContact>{};
    });

}  // namespace tarn::contacts

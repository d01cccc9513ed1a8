/*
 * Follows the access to the computer's address book and reads its entries once access is granted.
 * takeAccess stores the access and goes on to readEntries, which stores the outcome and emits
 * entriesRead; steps on the way are announced through the list's changed signal. notice, loading
 * and failed are worked out from the stored flags and stay quiet unless the list shows the
 * personal book. Late results are dropped by the alive_ flag and, for entries, by a generation
 * number.
 */
#include "app/contacts/contact_book_device.h"

#include "app/contacts/contact_screens.h"
#include "app/core/directory/device_contacts.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

namespace tarn::contacts {

// The list is both the QObject parent and the list_ reference, so this object must not be moved to
// another parent that could outlive the list.
ContactBookDevice::ContactBookDevice(ContactBookListState& list)
    : QObject(&list), list_(list), matches_(contactRowModel()) {}

ContactBookDevice::~ContactBookDevice() { *alive_ = false; }

QString ContactBookDevice::notice() const {
  if (!list_.personal()) return {};
  if (missing_) return QStringLiteral("missing");
  // access_ starts as "notAsked", so without this test the ask notice would show before the real
  // access is known.
  if (!accessRead_) return {};
  if (access_ == u"notAsked") return QStringLiteral("ask");
  if (access_ == u"denied") return QStringLiteral("denied");
  return {};
}

bool ContactBookDevice::loading() const { return list_.personal() && loading_; }

bool ContactBookDevice::failed() const { return list_.personal() && failed_ && !list_.hasBookEntries(); }

void ContactBookDevice::refreshAccess() {
  platform::detach(takeAccess(false), QStringLiteral("[contacts] address book"));
}

void ContactBookDevice::requestAccess() {
  platform::detach(takeAccess(true), QStringLiteral("[contacts] address book"));
}

QCoro::Task<void> ContactBookDevice::takeAccess(bool ask) {
  const std::shared_ptr<bool> alive = alive_;
  platform::ProviderContainer* c = &list_.container();
  const std::shared_ptr<DeviceContactsSource> source = c->read(deviceContactsSourceProvider);
  // Without a supported address book accessRead_ is left alone, so no request for access is shown.
  if (!source || !source->supported()) co_return;
  QCoro::Task<DeviceContactsAccess> asking = ask ? source->requestContactsAccess() : source->accessStatus();
  const DeviceContactsAccess access = co_await std::move(asking);
  if (!*alive) co_return;
  access_ = deviceAccessName(access);
  accessRead_ = true;
  emit list_.changed();
  // Entries read under an earlier grant may still be in entries_; entries() hides them while the
  // access is not granted.
  if (access != DeviceContactsAccess::granted) co_return;
  // Allowed when asked: calls are named from the address book from now on.
  if (ask) c->invalidate(deviceContactsProvider);
  QCoro::Task<void> reading = readEntries();
  co_await std::move(reading);
}

void ContactBookDevice::openSettings() {
  if (const std::shared_ptr<DeviceContactsSource> source = list_.container().read(deviceContactsSourceProvider))
    source->openSettings();
}

void ContactBookDevice::load() {
  if (!list_.started()) return;
  platform::detach(readEntries(), QStringLiteral("[contacts] address book"));
}

QCoro::Task<void> ContactBookDevice::readEntries() {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<DeviceContactsSource> source = list_.container().read(deviceContactsSourceProvider);
  if (!source) co_return;
  // Each read takes a new number. If a retry starts read 2 while read 1 still waits, read 1 finds
  // 1 != 2 on return and leaves the flags and entries to read 2.
  const int generation = ++generation_;
  loading_ = true;
  failed_ = false;
  emit list_.changed();
  QCoro::Task<platform::Outcome<QList<BookContact>>> listing =
      platform::outcomeOf([&] { return source->listContacts(); });
  const platform::Outcome<QList<BookContact>> read = co_await std::move(listing);
  // The failure is sorted and noted before the alive test because this touches no member, so a
  // read that has been overtaken is noted too.
  const bool missing = platform::errorAs<platform::AddressBookUnavailable>(read.failure()) != nullptr;
  if (!read)
    platform::noteHandledFailure("contacts",
                                 missing ? "no address book on this computer" : "the address book could not be read",
                                 read.failure());
  if (!*alive || generation != generation_) co_return;
  loading_ = false;
  missing_ = missing;
  // A computer without an address book is not a failure: it sets missing_, which notice() reports,
  // and leaves failed_ false.
  failed_ = !read && !missing;
  entries_ = read ? read.value() : QList<BookContact>{};
  // Sent after a failed read as well, when entries_ is empty, so that the list's rows do not keep
  // the old entries.
  emit entriesRead();
}

// An index outside the current matches gives an empty pick.
ContactPick ContactBookDevice::matchAt(int index) const {
  if (index < 0 || index >= matches_->size()) return {};
  return pickOf(matches_->at(index));
}

}  // namespace tarn::contacts

#pragma once
// The optional copy of the company directory into the computer's address book, and its clean-up.
//
// This desktop never writes the user's address book: both gates (contactSyncAllowed,
// androidContactSyncAllowed) answer false and the sync's book access answers unsupported, so the
// sync can never be turned on and its settings entry never shows. What runs is the clean-up of
// what another build may have left in the device-wide store: at start (the in-app sync), at
// every sign-out, both controllers turn themselves off: the switch keys are deleted, the in-app
// record is kept while the book cannot be reached (its contacts cannot be removed from here),
// and the channel sync asks the host to remove its contacts ("remove" on
// "com.quorvane.velk/contact_sync", which this host does not implement, so its marker stays).
// Threading: event loop only.

#include "app/core/directory/device_contacts.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/serial_queue.h"
#include "app/platform/state/provider.h"

#include <QtCore/QMap>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::core {
class SecureStore;
}

namespace tarn::contacts {

inline constexpr const char* kContactSyncEnabledKey = "velk.contact_sync.enabled";
inline constexpr const char* kContactSyncStateKey = "velk.contact_sync.state";
inline constexpr const char* kChannelSyncEnabledKey = "velk.android_contact_sync.enabled";
inline constexpr const char* kChannelSyncWrittenKey = "velk.android_contact_sync.written";
inline constexpr const char* kContactSyncChannel = "com.quorvane.velk/contact_sync";

bool contactSyncAllowed(platform::Ref& ref);
bool androidContactSyncAllowed(platform::Ref& ref);

struct ContactSyncState {
  bool enabled = false;
  bool busy = false;
  std::optional<int> count;
  bool failed = false;
  bool denied = false;
  bool operator==(const ContactSyncState&) const = default;
};

struct SyncRecordEntry {
  QString contactId;
  QString fingerprint;
  std::optional<QString> photoEtag;
  bool operator==(const SyncRecordEntry&) const = default;
};
struct SyncRecord {
  std::optional<QString> groupId;
  QMap<QString, SyncRecordEntry> entries;  // by user id
  bool empty() const { return !groupId && entries.isEmpty(); }
  bool operator==(const SyncRecord&) const = default;
};
// The stored record's JSON text; anything unreadable gives the empty record, unreadable entries
// are skipped.
SyncRecord parseSyncRecord(const std::optional<QString>& text);
QString syncRecordJson(const SyncRecord& record);

// The in-app sync's access to the address book: this desktop offers it none.
class ContactSyncBook {
 public:
  QCoro::Task<DeviceContactsAccess> accessStatus();
  QCoro::Task<DeviceContactsAccess> requestAccess();
};

class ContactSyncController final : public platform::Notifier<ContactSyncState> {
 public:
  ContactSyncState build(platform::Ref& ref) override;
  // True when turned off, or turned on and run; false when turning on was refused.
  QCoro::Task<bool> setEnabled(bool on);
  QCoro::Task<void> sync();
  void schedule();

 private:
  QCoro::Task<void> startUpCheck();
  QCoro::Task<bool> removeAll();
  core::SecureStore* store_ = nullptr;
  platform::TimerService* timers_ = nullptr;
  platform::Timer debounce_;
  platform::Timer periodic_;
  std::shared_ptr<platform::SerialQueue> queue_ = std::make_shared<platform::SerialQueue>();
  ContactSyncBook book_;
};
extern const platform::NotifierProvider<ContactSyncController> contactSyncControllerProvider;

class AndroidContactSyncController final : public platform::Notifier<ContactSyncState> {
 public:
  ContactSyncState build(platform::Ref& ref) override;
  QCoro::Task<bool> setEnabled(bool on);

 private:
  core::SecureStore* store_ = nullptr;
  platform::TimerService* timers_ = nullptr;
  platform::Timer debounce_;
  std::shared_ptr<platform::SerialQueue> queue_ = std::make_shared<platform::SerialQueue>();
};
extern const platform::NotifierProvider<AndroidContactSyncController> androidContactSyncControllerProvider;

}  // namespace tarn::contacts

#pragma once
// The last push this installation received (one for the installation, not per account), kept
// as JSON text under "velk.readiness.last_push" in the device-wide store:
//   {"t": receive time, whole milliseconds since the epoch (UTC), "k": kind, "c": call id}
// ("c" only when there is one). A text that does not read (not JSON, "t" not an integer within
// the date range, "k" not 1 to 32 characters) is no record. The push id and receipt ride along
// in memory for the receipt's sending only and are never stored.
// lastPushProvider holds the record or none; loadOnce() reads the stored copy once in the
// notifier's life and takes it when nothing newer is held. Bad stored data never fails it.
// Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::core {
class SecureStore;
}

namespace tarn::notify {

inline constexpr const char* kLastPushKey = "velk.readiness.last_push";

struct LastPushRecord {
  QDateTime receivedAt;
  QString kind;
  std::optional<QString> callId;
  // Not stored.
  std::optional<QString> pushId;
  std::optional<QString> receipt;
  bool operator==(const LastPushRecord&) const = default;
};

std::optional<LastPushRecord> lastPushRecordFromText(const QString& text);
QString lastPushRecordText(const LastPushRecord& record);

class LastPushNotifier final : public platform::Notifier<std::optional<LastPushRecord>> {
 public:
  std::optional<LastPushRecord> build(platform::Ref&) override { return std::nullopt; }
  QCoro::Task<void> loadOnce();

 private:
  bool loadStarted_ = false;
};

extern const platform::NotifierProvider<LastPushNotifier> lastPushProvider;
// The device-wide store the record is read from (the account services' secure store).
extern const platform::Provider<core::SecureStore*> lastPushStoreProvider;

}  // namespace tarn::notify

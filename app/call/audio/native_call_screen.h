#pragma once
// The operating system's own call screen and the host's ringtone and do-not-disturb services:
// this desktop host offers none of them, so their providers give none and nothing is ever
// sent to them. The pure rules below are what a host that offers them would be fed with.

#include "app/call/media/call_info.h"
#include "app/platform/channels/device_dnd_bridge.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace tarn::call {

using types::NativeEndReason;

// The host's call-screen capability and the bridge made from it: none on this host.
struct NativeCallCapability {};
class NativeCallBridge;
extern const platform::Provider<std::shared_ptr<NativeCallCapability>> nativeCallCapabilityProvider;
extern const platform::Provider<std::shared_ptr<NativeCallBridge>> nativeCallBridgeProvider;

NativeEndReason nativeEndReasonFor(std::optional<CallEndReason> reason);
// The trimmed remote name; else the formatted number when it differs from the raw one; else none.
std::optional<QString> nativeCallerName(const CallInfo& call);

struct CallerDisplay {
  std::optional<QString> title, subtitle;
  std::optional<QByteArray> photo;
  bool operator==(const CallerDisplay&) const = default;
};
struct CallerFacts {
  std::optional<QString> company, contactName, colleagueName, directoryName;
  std::optional<QByteArray> photo;
};
CallerDisplay buildCallerDisplay(const CallInfo& call, const CallerFacts& facts);

// A directory's names by number: entries (digits, name) filed under numberIndexKey(digits).
using NumberIndex = QHash<QString, QList<std::pair<QString, QString>>>;
std::optional<QString> numberIndexKey(const QString& digits);
std::optional<QString> lookupNameByNumber(const NumberIndex& index, const QString& number);

// Ringtone choice through the host's ringtone service.
inline const QStringList kRingtoneIds = {QStringLiteral("system"), QStringLiteral("classic"), QStringLiteral("chime"),
                                         QStringLiteral("marimba"), QStringLiteral("pulse")};
QString ringtoneNameKey(const QString& id);  // "app.ringtone.tone_chime"
int ringtonePreviewMs(const QString& id);

class RingtoneService {
 public:
  virtual ~RingtoneService() = default;
  virtual QCoro::Task<QString> get() = 0;
  virtual QCoro::Task<void> set(QString id) = 0;  // throws on failure
};

// The chosen ringtone: "system" at first, then the service's answer unless the user chose
// meanwhile; choosing fails (false) without a service or for an unknown id.
class RingtoneController : public QObject {
  Q_OBJECT
 public:
  explicit RingtoneController(std::shared_ptr<RingtoneService> service, QObject* parent = nullptr);
  const QString& chosen() const { return chosen_; }
  bool userChose() const { return userChose_; }
  QCoro::Task<void> loadFromService();
  QCoro::Task<bool> choose(QString id);

 signals:
  void chosenChanged();

 private:
  std::shared_ptr<RingtoneService> service_;
  QString chosen_ = QStringLiteral("system");
  bool userChose_ = false;
};

// The host's ringtone and do-not-disturb services: none on this host (the settings hide both).
extern const platform::Provider<std::shared_ptr<RingtoneService>> ringtoneBridgeProvider;
using platform::DeviceDndBridge;
using platform::deviceDndBridgeProvider;

}  // namespace tarn::call

#pragma once
// The messages of the focus mirrors ("com.quorvane.velk/device_dnd"), the device call log
// ("callLogWrite" on "com.quorvane.velk/voip") and the car screen, for hosts that have them.
// This host has none of them: nothing here is called on it but the tests, which hold the formats
// for a host that will. Maps read from a host follow host_map.h: a value of the wrong kind
// counts as absent. Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/core/history/call_record.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::platform {
class ChannelHub;
}

namespace tarn::extensions {

inline constexpr char kDeviceDndChannel[] = "com.quorvane.velk/device_dnd";

// ---- Focus mirrors ----
struct DeviceDndConfig {
  bool enabled = false;
  std::optional<QString> statusId;  // none: the first do-not-disturb status
  bool restore = true;
  bool operator==(const DeviceDndConfig&) const = default;
};
struct DeviceDndMemo {
  QString appliedId;
  std::optional<QString> previousId;
  bool operator==(const DeviceDndMemo&) const = default;
};
// The assistant's modes by wire name: "screen", "dnd", "business", "spam_only", "auto".
bool isAssistantModeWire(const QString& mode);
struct AssistantDndConfig {
  bool enabled = false;
  QString mode = QStringLiteral("dnd");
  bool restore = true;
  bool operator==(const AssistantDndConfig&) const = default;
};
struct AssistantDndMemo {
  QString appliedMode;
  bool previousOn = false;
  std::optional<QString> previousMode;
  bool operator==(const AssistantDndMemo&) const = default;
};

DeviceDndConfig deviceDndConfigOf(const QVariant& reply);
QVariantMap deviceDndConfigMap(const DeviceDndConfig& config);
std::optional<DeviceDndMemo> deviceDndMemoOf(const QVariant& reply);
QVariant deviceDndMemoMap(const std::optional<DeviceDndMemo>& memo);  // null clears the host's memo
AssistantDndConfig assistantDndConfigOf(const QVariant& reply);
QVariantMap assistantDndConfigMap(const AssistantDndConfig& config);
std::optional<AssistantDndMemo> assistantDndMemoOf(const QVariant& reply);
QVariant assistantDndMemoMap(const std::optional<AssistantDndMemo>& memo);

// The reads and writes on the host; a read that fails gives the default (or no memo), a failed
// write is ignored.
QCoro::Task<DeviceDndConfig> readDeviceDndConfig(platform::ChannelHub& hub);
QCoro::Task<std::optional<DeviceDndMemo>> readDeviceDndMemo(platform::ChannelHub& hub);
QCoro::Task<AssistantDndConfig> readAssistantFocusConfig(platform::ChannelHub& hub);
QCoro::Task<std::optional<AssistantDndMemo>> readAssistantDndMemo(platform::ChannelHub& hub);
QCoro::Task<void> writeDeviceDnd(platform::ChannelHub& hub, QString method, QVariant argument);

// ---- Device call log ----
// The "callLogWrite" entry for a call that ended, or none when nothing is written (no number, an
// unconnected incoming call answered on another device).
std::optional<QVariantMap> callLogEntryFor(const call::CallInfo& ended, const QDateTime& now);

// ---- Car screen ----
enum class CarCallKind { outgoing, incoming, missed };
struct CarRecent {
  QString number;
  std::optional<QString> name;
  CarCallKind kind = CarCallKind::incoming;
  QDateTime startedAt;
  bool operator==(const CarRecent&) const = default;
};
inline constexpr int kCarListMax = 12;
// The recent-calls tab from the server's records, newest first, at most 12; colleagueNames maps
// a cleaned extension to the colleague's name.
QList<CarRecent> carRecentsOf(const QList<recents::CallRecord>& records, const QHash<QString, QString>& colleagueNames);
// A voice message's local copy: its id with anything but A-Z, a-z, 0-9, "_" and "-" as "_", ".wav".
QString carVoicemailFileName(const QString& messageId);
// The car screen's labels by name, only those whose text key the catalogue holds.
QVariantMap carLabels(const std::function<std::optional<QString>(const QString& key)>& text);

}  // namespace tarn::extensions

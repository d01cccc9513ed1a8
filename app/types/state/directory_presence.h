#pragma once
// The colleagues' presence, fed by the "presence" stream (with "config" on the same socket).
//   presence.changed {user_id, status, on_call?, mobile?, note?, emoji?} replaces that user's
//     entry (a status that names no member leaves the entry as it was)
//   config.changed with entity user_status_state / user_status_schedule bumps
//     statusRefreshTickProvider; with entity user / extension / department bumps
//     directoryRefreshTickProvider
//   connected: live, the changed-by-event set cleared, then a refresh from the presence list;
//   disconnected: not live.
// A refresh never overwrites the entry of a user an event changed since the last connection.
// The list comes from presenceListProvider, which the contacts subsystem provides; until then
// the stand-in answers an empty list.

#include "app/platform/state/provider.h"
#include "app/types/enums/chat_people_enums.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>

namespace tarn::types {

struct DirectoryPresence {
  PresenceStatus status = PresenceStatus::offline;
  bool onCall = false;
  bool mobile = false;
  std::optional<QString> note;
  std::optional<QString> emoji;
  bool operator==(const DirectoryPresence&) const = default;
};

struct DirectoryPresenceState {
  std::map<QString, DirectoryPresence> byUser;
  bool live = false;
  bool operator==(const DirectoryPresenceState&) const = default;
};

// "available", "away", "do_not_disturb", "lunch", "business_trip", "offline" (exact case).
std::optional<PresenceStatus> presenceStatusByWireName(const QString& text);

// One entry of the presence list or of a presence event: the user id and the raw fields.
struct PresenceEntry {
  QString userId;
  QJsonObject fields;  // status, on_call, mobile, note, emoji
};
std::optional<DirectoryPresence> presenceOf(const QJsonObject& fields);

using PresenceListLoad = std::function<QCoro::Task<QList<PresenceEntry>>()>;
extern const platform::Provider<PresenceListLoad> presenceListProvider;

class DirectoryPresenceNotifier final : public platform::Notifier<DirectoryPresenceState> {
 public:
  DirectoryPresenceState build(platform::Ref& ref) override;
  QCoro::Task<void> refresh();

 private:
  bool disposed_ = false;
  QSet<QString> changedByEvent_;
};

class TickCounter final : public platform::Notifier<int> {
 public:
  int build(platform::Ref&) override { return 0; }
  void bump() { setState(state() + 1); }
};

extern const platform::NotifierProvider<DirectoryPresenceNotifier> directoryPresenceProvider;
extern const platform::NotifierProvider<TickCounter> statusRefreshTickProvider;
extern const platform::NotifierProvider<TickCounter> directoryRefreshTickProvider;

}  // namespace tarn::types

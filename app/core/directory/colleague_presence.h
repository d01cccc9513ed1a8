#pragma once
// Colleagues' presence: the snapshot records (GET /api/v1/presence), the decoders of the realtime
// frames of the topics "presence" and "config", and DirectoryPresenceNotifier, the per-account map
// from user id to DirectoryPresence that the people screen and every avatar read.
//
// How the realtime stream drives it (the presence feed): the stream subscribes to
// kPresenceStreamTopics and hands the notifier each text frame (onFrame) and its connection
// markers (onStreamUp after each confirmed subscription, onStreamDown on each close). onFrame
// decodes with decodeConfigChanged: a presence change updates one entry in place (no request),
// a config change of the user's status bumps statusRefreshCounter, one of users, extensions or
// departments bumps directoryRefreshCounter. onStreamUp also reloads the snapshot.
//
// A presence event wins over a snapshot that was asked for before it arrived (the touched set);
// entries are never removed while the notifier lives. A snapshot the server marks truncated
// is applied and the state says so (snapshotTruncated), so a screen can tell the user.
// Threading: event loop only.

#include "app/core/records/record.h"
#include "app/platform/state/provider.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <array>
#include <optional>
#include <variant>

namespace tarn::contacts {

inline const QStringList kPresenceStreamTopics{QStringLiteral("presence"), QStringLiteral("config")};

// In matching order.
enum class PresenceStatus { available, away, doNotDisturb, lunch, businessTrip, offline };

QString presenceWireName(PresenceStatus status);
// Exact, case-sensitive; none for any other text.
std::optional<PresenceStatus> presenceStatusFromWire(const QString& wire);

#define TARN_PRESENCE_ENTRY(F)              \
  F(QString, userId, "user_id")             \
  F(QString, status, "status")              \
  F(bool, onCall, "on_call")                \
  F(bool, mobile, "mobile")                 \
  F(std::optional<QString>, emoji, "emoji") \
  F(std::optional<QString>, note, "note")   \
  F(std::optional<QString>, until, "until")

struct PresenceEntry {
  TARN_RECORD(PresenceEntry, TARN_PRESENCE_ENTRY)
  TARN_RECORD_JSON(PresenceEntry)
};

struct PresenceSnapshot {
  QList<PresenceEntry> items;
  bool truncated = false;
  // Both keys required; DecodeError otherwise.
  static PresenceSnapshot fromJson(const QJsonValue& body);
  bool operator==(const PresenceSnapshot&) const = default;
};

struct DirectoryPresence {
  PresenceStatus status = PresenceStatus::offline;
  bool onCall = false;
  bool onMobile = false;
  std::optional<QString> note;
  std::optional<QString> emoji;
  bool operator==(const DirectoryPresence&) const = default;
};

// Colleagues' presence by user id. Copies share it in parts, so a change copies the one part
// that holds its colleague, not a company's whole map (each screen keeps a copy).
class PresenceMap {
 public:
  const DirectoryPresence* find(const QString& userId) const {
    const Part& p = parts_[partOf(userId)];
    const auto found = p.constFind(userId);
    return found == p.constEnd() ? nullptr : &*found;
  }
  DirectoryPresence value(const QString& userId) const {
    const DirectoryPresence* p = find(userId);
    return p ? *p : DirectoryPresence{};
  }
  bool contains(const QString& userId) const { return find(userId) != nullptr; }
  void insert(const QString& userId, const DirectoryPresence& presence) {
    parts_[partOf(userId)].insert(userId, presence);
  }
  DirectoryPresence& operator[](const QString& userId) { return parts_[partOf(userId)][userId]; }
  bool remove(const QString& userId) { return parts_[partOf(userId)].remove(userId); }
  qsizetype size() const;
  // f(userId, presence) for each colleague, in no set order.
  template <typename F>
  void forEach(F&& f) const {
    for (const Part& p : parts_)
      for (auto it = p.cbegin(); it != p.cend(); ++it) f(it.key(), it.value());
  }
  // The colleagues whose presence differs between the two, or who are in one only; stops once
  // it holds more than `most`. Only the parts a change copied are compared.
  static QStringList changed(const PresenceMap& before, const PresenceMap& after, qsizetype most);
  bool operator==(const PresenceMap&) const = default;

 private:
  using Part = QHash<QString, DirectoryPresence>;
  static constexpr size_t kParts = 128;
  static size_t partOf(const QString& userId) { return qHash(userId, 0) % kParts; }
  std::array<Part, kParts> parts_;
};

struct DirectoryPresenceState {
  PresenceMap presence;
  bool live = false;               // the realtime stream is subscribed
  bool snapshotTruncated = false;  // the last snapshot did not carry every colleague
  bool operator==(const DirectoryPresenceState&) const = default;
};

struct PresenceChanged {
  QString userId;
  DirectoryPresence presence;
  bool operator==(const PresenceChanged&) const = default;
};
struct MyStatusChanged {
  bool operator==(const MyStatusChanged&) const = default;
};
struct DirectoryChanged {
  bool operator==(const DirectoryChanged&) const = default;
};
struct PresenceStreamUp {
  bool operator==(const PresenceStreamUp&) const = default;
};
struct PresenceStreamDown {
  bool operator==(const PresenceStreamDown&) const = default;
};
using PresenceStreamEvent =
    std::variant<PresenceChanged, MyStatusChanged, DirectoryChanged, PresenceStreamUp, PresenceStreamDown>;

// A "presence.changed" event frame, or none (not JSON, another event, a bad user id or status).
std::optional<PresenceStreamEvent> decodePresenceChanged(const QString& frame);
std::optional<PresenceStreamEvent> decodePresenceChanged(const QJsonObject& frame);
// decodePresenceChanged, else a "config.changed" frame of a status or directory entity, else none.
std::optional<PresenceStreamEvent> decodeConfigChanged(const QString& frame);
std::optional<PresenceStreamEvent> decodeConfigChanged(const QJsonObject& frame);

class RefreshCounter final : public platform::Notifier<int> {
 public:
  int build(platform::Ref&) override { return 0; }
  void bump() { setState(state() + 1); }
};
extern const platform::NotifierProvider<RefreshCounter> statusRefreshCounter;
extern const platform::NotifierProvider<RefreshCounter> directoryRefreshCounter;

class DirectoryPresenceNotifier final : public platform::Notifier<DirectoryPresenceState> {
 public:
  DirectoryPresenceState build(platform::Ref& ref) override;

  // The presence feed.
  void onFrame(const QString& frame);
  void onStreamUp() { handle(PresenceStreamUp{}); }
  void onStreamDown() { handle(PresenceStreamDown{}); }
  void handle(const PresenceStreamEvent& event);

  // Loads the snapshot and merges it (touched users keep their event's value); never fails.
  QCoro::Task<void> refresh();
  // Forgets the touched users first, so the snapshot wins again.
  QCoro::Task<void> refreshPresence();
  const QSet<QString>& touched() const { return touched_; }

 private:
  QSet<QString> touched_;
};
extern const platform::NotifierProvider<DirectoryPresenceNotifier> directoryPresenceProvider;

// The presence feed of the running app: while signed in with a user session, the account's
// events socket drives directoryPresenceProvider. The shell keeps it read.
extern const platform::Provider<bool> presenceFeedProvider;

// The presence mark of a colleague (none known: offline).
QString presenceDot(const DirectoryPresence* presence);

}  // namespace tarn::contacts

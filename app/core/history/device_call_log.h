#pragma once
// The device's own short log of the calls this client handled, so that recents show a call at
// once, before the server's history has it and while the server cannot be reached.
//
// LocalCallRecord's compact JSON: {"i","a","r","n","d","m","s","an","e","x"}, times in whole
// milliseconds since the epoch. One list for all accounts under "velk.local_calls", newest first,
// at most 100 records. Reading is forgiving: an element without its required keys, or with a time
// out of range, is skipped alone and the rest of the log is kept.
// The pure rules live here; LocalCallLog (below) holds the state and writes it back.
// Threading: event loop only.

#include "app/core/history/call_record.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::recents {

using types::CallDirection;
using types::CallEndReason;

inline constexpr int kMaxLocalCalls = 100;
inline constexpr int kMaxHiddenCalls = 500;
inline constexpr qint64 kLocalLogKeepSeconds = 30LL * 24 * 3600;
inline constexpr qint64 kDuplicateWindowMs = 120'000;
inline constexpr const char* kLocalCallsKey = "velk.local_calls";

struct LocalCallRecord {
  QString id;
  QString account;
  QString remote;
  std::optional<QString> name;
  CallDirection direction = CallDirection::outgoing;
  bool missed = false;
  QDateTime start;
  std::optional<QDateTime> answered;
  QDateTime end;
  std::optional<CallEndReason> endReason;

  QJsonObject toJson() const;
  // None for an element that is not a record (missing or mistyped "i", "r", "s", "e", or a
  // time out of range).
  static std::optional<LocalCallRecord> fromJson(const QJsonValue& v);
  bool operator==(const LocalCallRecord&) const = default;
};

// The stored text of a list, and the list of a stored text (a broken text gives no records).
QString encodeLocalCalls(const QList<LocalCallRecord>& records);
QList<LocalCallRecord> decodeLocalCalls(const std::optional<QString>& text);

// What the call engine reports of one ended call.
struct EndedCall {
  QString id;  // SIP Call-ID
  CallDirection direction = CallDirection::outgoing;
  QString remoteNumber;
  std::optional<QString> remoteName;
  QDateTime startedAt;
  std::optional<QDateTime> connectedAt;
  std::optional<CallEndReason> endReason;
  std::optional<QString> lineId;  // the account whose line carried it
};

bool isMissedEndedCall(const EndedCall& call);
// The records after `call` ended at `now`; unchanged when the call was on another account's line.
QList<LocalCallRecord> recordEndedCall(const QList<LocalCallRecord>& records, const EndedCall& call,
                                       const std::optional<QString>& activeAccountId, const QDateTime& now);
// Keeps the records of the listed accounts (and those without account while any is listed).
QList<LocalCallRecord> dropRemovedAccounts(const QList<LocalCallRecord>& records,
                                           const std::optional<QStringList>& previousIds, const QStringList& newIds);
// The records with the stored ones appended that ended within 30 days and are not present yet.
QList<LocalCallRecord> withStored(const QList<LocalCallRecord>& records, const QList<LocalCallRecord>& stored,
                                  const QDateTime& now);
QList<LocalCallRecord> filterLocalCalls(const QList<LocalCallRecord>& records, const std::optional<QString>& accountId);

// Digits equal, or both at least 9 digits with the same last 9.
bool numbersMatch(const QString& a, const QString& b);
CallRecord toCallRecord(const LocalCallRecord& record);
// Device records not already on the server, as CallRecords ("local:" ids), merged and sorted
// newest first; the server list itself when none is added.
QList<CallRecord> mergeLocalCalls(const QList<CallRecord>& server, const QList<LocalCallRecord>& local,
                                  bool cutAtOldest, bool missedOnly);

// Hidden call ids: insertion order kept, stored as ids joined with "," (the last 500).
QStringList readHiddenCalls(const std::optional<QString>& text);
QString writeHiddenCalls(const QStringList& ids);

// Text storage the log and the hidden ids are kept in (the secure store in the app).
struct TextStore {
  std::function<QCoro::Task<std::optional<QString>>(QString key)> read;
  std::function<QCoro::Task<void>(QString key, std::optional<QString> value)> write;
};

// The device log's state holder: records newest first and the in-memory missed-seen mark.
class LocalCallLog : public QObject {
  Q_OBJECT

 public:
  explicit LocalCallLog(TextStore store, std::function<QDateTime()> clock = nullptr, QObject* parent = nullptr);

  const QList<LocalCallRecord>& records() const { return records_; }
  const std::optional<QDateTime>& missedSeenAt() const { return missedSeenAt_; }

  void recordEndedCall(const EndedCall& call, const std::optional<QString>& activeAccountId);
  void markMissedSeen();
  void accountsChanged(const std::optional<QStringList>& previousIds, const QStringList& newIds);
  // Reads the stored log once; calls recorded meanwhile stay in front.
  QCoro::Task<void> loadStored();

 signals:
  void changed();

 private:
  void setRecords(QList<LocalCallRecord> records, bool persist);

  TextStore store_;
  std::function<QDateTime()> clock_;
  QList<LocalCallRecord> records_;
  std::optional<QDateTime> missedSeenAt_;
};

// The account's hidden call ids. A hide or unhide before the stored set has been read is
// applied on top of it when it arrives, never overwritten by it.
class HiddenCalls : public QObject {
  Q_OBJECT

 public:
  HiddenCalls(TextStore store, QString key, QObject* parent = nullptr);

  const QStringList& ids() const { return ids_; }
  bool contains(const QString& id) const { return set_.contains(id); }
  QCoro::Task<void> load();
  void hide(const QString& id);
  void unhide(const QString& id);

 signals:
  void changed();

 private:
  void apply(const QString& id, bool hidden);
  void save();

  TextStore store_;
  QString key_;
  QStringList ids_;
  QSet<QString> set_;
  bool loaded_ = false;
  QList<std::pair<QString, bool>> early_;  // changes made before the load finished
};

}  // namespace tarn::recents

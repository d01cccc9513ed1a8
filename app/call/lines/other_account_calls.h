#pragma once
// The calls that ended on a signed-in account other than the active one (its own line beside
// the active account's), newest first, at most 30, kept under "velk.standby_calls" so that the
// accounts screen can tell what happened on the other accounts.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/platform/state/provider.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::call {

struct OtherAccountCall {
  QString accountId;
  QString remote;
  std::optional<QString> name;
  CallDirection direction = CallDirection::incoming;
  bool missed = false;
  QDateTime time;
  bool operator==(const OtherAccountCall&) const = default;
};

inline constexpr int kMaxOtherAccountCalls = 30;

// The stored array: {"a", "r", "n" (when set), "d" "in"/"out", "m", "t" ms}. An entry without a
// text "a" and "r" and a whole "t" is skipped; an unreadable value is the empty list.
QString encodeOtherAccountCalls(const QList<OtherAccountCall>& calls);
QList<OtherAccountCall> decodeOtherAccountCalls(const std::optional<QString>& text);
// Incoming, never connected, and ended as missed, cancelled or hung up by the caller.
bool isMissedOnOtherLine(const CallInfo& call);

class OtherAccountCallList final : public platform::Notifier<QList<OtherAccountCall>> {
 public:
  QList<OtherAccountCall> build(platform::Ref& ref) override;

  // A call that ended: an entry when it lay on another account's line.
  void onEndedCall(const CallInfo& call, const std::optional<QString>& activeAccountId, const QDateTime& now);
  // The saved accounts changed: entries of accounts no longer saved go.
  void onAccounts(const QSet<QString>& saved);
  QCoro::Task<void> loaded() const;

 private:
  QCoro::Task<void> load();
  void store(QList<OtherAccountCall> calls);

  platform::ProviderContainer* container_ = nullptr;
  platform::Promise<void> loadDone_;
  bool loadedOnce_ = false;
};

extern const platform::NotifierProvider<OtherAccountCallList> otherAccountCallsProvider;

}  // namespace tarn::call

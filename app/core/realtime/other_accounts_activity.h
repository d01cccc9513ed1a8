#pragma once
// What happens on the other signed-in accounts while they are not the active one: new voicemails
// and new messages counted per account over each account's own realtime socket.
//
//   lineAccountIdsProvider        the accounts whose phone line the account-lines controller
//                                 holds; the shell copies them in from the controller
//   otherAccountVoicemailCountProvider  asks an account's server how many new voicemails it has
//                                 (none: unknown, the default; the app's voicemail (app/recents)
//                                 puts in its count over that account's own client)
//   otherAccountsActivityProvider account id -> AccountActivity
//   otherAccountsUnreadTotalProvider  both counters of every account, summed
//
// The accounts followed are those with a line that are saved and not active. Each gets a stream
// on its otherAccountEventHubProvider socket (topics "voicemail", "inbox", "chat"): a left
// voicemail adds one to newVoicemails, a new inbox or chat message one to newMessages, and each
// connected marker asks for the server's count, which only ever raises newVoicemails. An account
// that stops being followed loses its stream and its counts; a count answering after that is
// dropped. Threading: event loop only.

#include "app/platform/state/provider.h"

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>

namespace tarn::platform {
struct WebSocketFrame;
}

namespace tarn::core {

struct AccountActivity {
  int newVoicemails = 0;
  int newMessages = 0;
  bool operator==(const AccountActivity&) const = default;
};
using AccountActivities = QMap<QString, AccountActivity>;  // a missing entry counts as {0, 0}

// What one frame of another account's stream tells; its connected and closed markers come from
// the stream itself.
enum class AccountActivitySignal { newVoicemail, newMessage };
// A text frame {"op":"event","event":{"type":…}}: "voicemail.message_left" -> newVoicemail;
// "inbox.message_created", "chat.message_created" -> newMessage. Any other frame, a binary one,
// text that is not JSON or a value of another type on the way: none.
std::optional<AccountActivitySignal> decodeAccountActivityFrame(const platform::WebSocketFrame& frame);

class LineAccountIdsNotifier final : public platform::Notifier<QSet<QString>> {
 public:
  QSet<QString> build(platform::Ref&) override { return {}; }
  void set(QSet<QString> ids) { setStateIfChanged(std::move(ids)); }
};
extern const platform::NotifierProvider<LineAccountIdsNotifier> lineAccountIdsProvider;

using VoicemailCount = std::function<QCoro::Task<std::optional<int>>(QString accountId)>;
extern const platform::Provider<VoicemailCount> otherAccountVoicemailCountProvider;

class OtherAccountsActivityNotifier final : public platform::Notifier<AccountActivities> {
 public:
  AccountActivities build(platform::Ref& ref) override;
  // The accounts with a stream now (tests and diagnostics).
  QStringList followed() const;

 private:
  void resync();
  void fold(const QString& accountId, AccountActivitySignal signal);
  QCoro::Task<void> reconcile(QString accountId, int epoch);

  // Per account: its stream and the subscription's own number, so that a count asked for by an
  // earlier subscription of the same account is dropped.
  struct Followed {
    platform::Subscription stream;
    platform::Subscription hub;  // keeps the account's socket provider alive
    int epoch = 0;
  };
  std::map<QString, Followed> followed_;
  int epochs_ = 0;
};
extern const platform::NotifierProvider<OtherAccountsActivityNotifier> otherAccountsActivityProvider;
// Per account: the sum of its two counters (the accounts screens' unread counts).
QHash<QString, int> unreadByAccount(const AccountActivities& activities);
extern const platform::Provider<int> otherAccountsUnreadTotalProvider;

}  // namespace tarn::core

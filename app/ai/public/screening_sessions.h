#pragma once
// ScreeningSessions: the store of the live screenings of the signed-in user, by lower-case
// session id, from the realtime topic "screening". It lives for the whole run (the root keeps
// it) and is rebuilt at each sign-in change. It opens the live screening page for a new
// screening when the app is in front and no call runs, answers (once, audio only) a call that
// rings on the account's own line when its "x-velk-screened" names a screening the user took
// here within the last 45 s, removes a screening 5 minutes after its end, raises
// screenedCallsRevision at each end, and queues the host surface at most once a second (the
// desktop has none, so the queue only empties).
//
// sendCommand is the one sender of commands to a live screening (the live page, notification
// actions): it checks and lower-cases the id before any request, claims the screening for a
// take (or an answer "ring_me"), and answers how the command went.
// Threading: event loop only.

#include "app/ai/public/screening_fold.h"
#include "app/call/media/call_info.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tarn::ai {

class AssistantRepository;
struct SurfaceTexts;

// The run's catalogue for the host surfaces (key in place of text without a shell).
SurfaceTexts surfaceTexts();

using ScreeningMap = QMap<QString, LiveScreeningSession>;

// What the store needs of the phone, the window and the router; the app's come from the phone
// controller, the app's lifecycle and the shell's router, tests give their own.
struct ScreeningHost {
  // Calls `changed` with the calls at once and on every change; ends with the subscription.
  std::function<platform::Subscription(std::function<void(const QList<call::CallInfo>&)> changed)> listenCalls;
  // Answers the call, audio only (failures are the phone's to report).
  std::function<QCoro::Task<void>(QString callId)> answer;
  // Whether the call rings on the active account's own line (not on another account's).
  std::function<bool(const QString& callId)> ownLine;
  std::function<bool()> inForeground;
  std::function<void(const QString& location)> openRoute;
};
// The window and the router of the app, no phone (the feature's session part adds the phone).
ScreeningHost defaultScreeningHost();
extern const platform::Provider<ScreeningHost> screeningHostProvider;

// The optional fields of a command.
struct ScreeningCommandFields {
  std::optional<QString> cmdId;
  std::optional<QString> extension;
  std::optional<QString> how;
  std::optional<QString> questionId;
  std::optional<QString> answerId;
  std::optional<QString> mode;
  std::optional<QString> text;
};

class ScreeningSessions final : public platform::Notifier<ScreeningMap> {
 public:
  static constexpr platform::Millis kClaim{45000};
  static constexpr platform::Millis kKeepEnded{5 * 60 * 1000};
  static constexpr platform::Millis kSurfaceGap{1000};

  ScreeningMap build(platform::Ref& ref) override;

  QCoro::Task<ScreeningCommandOutcome> sendCommand(QString sessionId, QString cmd, ScreeningCommandFields fields = {});

  void onEvent(const QString& type, const QJsonObject& data);
  void onCalls(const QList<call::CallInfo>& calls);
  void markEnded(const QString& id);
  void markDirty(const QString& id);

  // "app-" and 10 random characters from the secure random source.
  QString newCommandId() const;
  bool claimed(const QString& id) const { return claims_.contains(id); }
  // The batches sent to the host surface so far (none without a surface).
  int surfacePushes() const { return pushes_; }

 private:
  void onEnded(const LiveScreeningSession& session);
  void openIfIdle(const QString& id);
  void pushDirty();
  void removeLater(const QString& id);

  platform::ProviderContainer* container_ = nullptr;
  platform::Clock* clock_ = &platform::systemClock();
  platform::TimerService* timers_ = &platform::systemTimers();
  std::shared_ptr<AssistantRepository> repo_;
  ScreeningHost host_;
  QList<call::CallInfo> calls_;
  QHash<QString, QDateTime> claims_;
  QSet<QString> answered_;
  QSet<QString> opened_;
  std::shared_ptr<std::map<QString, platform::Timer>> removals_;
  QStringList queue_;
  std::optional<platform::Millis> lastPush_;
  platform::Timer pushTimer_;
  int pushes_ = 0;
};

extern const platform::NotifierProvider<ScreeningSessions> screeningSessionsProvider;
// Raised by one whenever the list of screened calls changes.
extern const platform::StateProvider<int> screenedCallsRevision;

// The action the user chose on a screening notification: "take", "voicemail", "block" or
// "reply" (with its text); the host's reply id, when it gave one, makes the command id.
struct ScreeningNotificationAction {
  QString sessionId;
  QString action;
  std::optional<QString> text;
  std::optional<QString> replyId;
};
// Sends the action's command through the store's sender: "take" opens the live page first;
// a reply is said naturally when its trimmed text is not blank and has at most 300 code points.
// True only when the command was done; an outcome other than done or decided of an action other
// than take opens the screened call. A bad session id sends nothing and gives false.
QCoro::Task<bool> handleScreeningNotificationAction(platform::ProviderContainer& container,
                                                    ScreeningNotificationAction action,
                                                    std::function<void(const QString& location)> openRoute);

// The command's outcome as the live page's toast: the key after "app.screening.", or none.
std::optional<QString> screeningToastKey(const QString& cmd, ScreeningCommandOutcome outcome);

}  // namespace tarn::ai

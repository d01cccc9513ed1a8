#pragma once
// InAppNoticeHostState: the root layer that makes the in-window notices. While the app is in
// front and signed in it follows the chat topic's events; a new message in a room that is not
// on screen (not the user's own, the room neither archived nor muted) becomes a notice. A
// missed incoming call that ends while the app is in front becomes one too. The layer's view
// shows each notice it is handed (`notice`) on the root overlay and reports a tap (`tapped`).
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/chat/model/chat_events.h"
#include "app/notify/inapp/in_app_notices.h"
#include "app/platform/async/promise.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/platform/screens/screen_state.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::notify {

// The phone's most recently ended call, as the host follows it.
extern const platform::Provider<std::optional<call::CallInfo>> lastEndedCallProvider;

class InAppNoticeHostState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(bool following READ following NOTIFY followingChanged)
  Q_PROPERTY(int missedCount READ missedCount NOTIFY missedCountChanged)

 public:
  explicit InAppNoticeHostState(platform::AppLifecycleHub* hub = nullptr, QObject* parent = nullptr);
  ~InAppNoticeHostState() override;

  // Whether the chat events are followed now.
  bool following() const { return chatEvents_.has_value(); }
  int missedCount() const { return missed_.count; }
  int burstCount(const QString& key) const { return bursts_.value(key).count; }

  // The notice with this key was tapped: its burst (or the missed-call count) starts again.
  Q_INVOKABLE void tapped(const QString& key);

 signals:
  void notice(const QVariantMap& notice);
  void followingChanged();
  void missedCountChanged();

 protected:
  void onStart() override;
  void onEnd() override;

 private:
  bool inFront() const { return lifecycle_ == platform::AppLifecycle::resumed; }
  void onNoticeHostChange();
  void knowMyId(const QString& id);
  void onChatEvents(const chat::ChatEventsState& next);
  void onCallEnded(const std::optional<call::CallInfo>& previous, const std::optional<call::CallInfo>& next);
  QCoro::Task<void> chatStep(QString roomId, QString eventSender);

  platform::AppLifecycleHub* hub_;
  platform::AppLifecycle lifecycle_ = platform::AppLifecycle::resumed;
  bool signedIn_ = false;
  std::optional<platform::Subscription> chatEvents_;
  // The signed-in user's id while following: settled once the profile has it ("" at the end).
  platform::Promise<QString> myId_;
  QString knownId_;
  std::optional<platform::Subscription> meListener_;
  chat::ChatEventsState lastChat_;
  QMap<QString, NoticeBurst> bursts_;
  NoticeBurst missed_;
  platform::Subscription authListener_;
  platform::Subscription callListener_;
};

}  // namespace tarn::notify

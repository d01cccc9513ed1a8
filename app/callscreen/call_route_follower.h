#pragma once
// CallRouteFollower: the call host's routing and the minimised call's card.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/callscreen/call_screen_providers.h"
#include "app/callscreen/call_window_state.h"
#include "app/callscreen/camera_prompts.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/view_model.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

namespace tarn::call {
struct PhoneState;
}

namespace tarn::call::ui {

// The call host's routing: it keeps the user on "/call" while calls exist or a dial waits,
// and returns home when the last call is gone; the minimised flag holds the route back.
class CallRouteFollower : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(bool minimised READ minimised NOTIFY changed)
  Q_PROPERTY(QString ongoingText READ ongoingText NOTIFY changed)
  // The minimised call's card: shown while the shown call is live and not held.
  Q_PROPERTY(bool overlayShown READ overlayShown NOTIFY changed)
  Q_PROPERTY(QString overlayName READ overlayName NOTIFY changed)
  // The name the card's avatar draws its initials from ("" when it is only the number).
  Q_PROPERTY(QString overlayAvatarName READ overlayAvatarName NOTIFY changed)
  Q_PROPERTY(QString overlayPicture READ overlayPicture NOTIFY changed)
  // The far end's number or address, by which the directory finds the party's photo.
  Q_PROPERTY(QString overlayNumber READ overlayNumber NOTIFY changed)
  Q_PROPERTY(QString overlayTimer READ overlayTimer NOTIFY ticked)
  // The far end's camera came on ("" when no prompt waits for the shown call).
  Q_PROPERTY(QString overlayVideoBadge READ overlayVideoBadge NOTIFY changed)
  // The card's call and the video it carries: the far end's fills the card, ours rests in a
  // corner of it.
  Q_PROPERTY(QString overlayCallId READ overlayCallId NOTIFY changed)
  Q_PROPERTY(bool overlayRemoteVideo READ overlayRemoteVideo NOTIFY changed)
  Q_PROPERTY(bool overlayLocalVideo READ overlayLocalVideo NOTIFY changed)
  Q_PROPERTY(QString hangUpLabel READ hangUpLabel NOTIFY changed)
  // A dialled call the server refused for want of a code: the kind asked for ("" for none)
  // and the prompt's texts.
  Q_PROPERTY(QString accountCodeKind READ accountCodeKind NOTIFY changed)
  Q_PROPERTY(QString accountCodeLabel READ accountCodeLabel NOTIFY changed)
  Q_PROPERTY(QString accountCodeCancelLabel READ accountCodeCancelLabel NOTIFY changed)
  Q_PROPERTY(QString accountCodeCallLabel READ accountCodeCallLabel NOTIFY changed)
  // The typed code shows as dots (every kind but a project code).
  Q_PROPERTY(bool accountCodeMasked READ accountCodeMasked NOTIFY changed)

 public:
  explicit CallRouteFollower(QObject* parent = nullptr);
  Q_INVOKABLE void start();
  // The ongoing-call card: back to the call.
  Q_INVOKABLE void restore();
  bool minimised() const;
  QString ongoingText() const;
  bool overlayShown() const { return overlayCall().has_value(); }
  QString overlayName() const;
  QString overlayAvatarName() const;
  QString overlayPicture() const;
  QString overlayNumber() const;
  QString overlayTimer() const;
  QString overlayVideoBadge() const;
  QString overlayCallId() const;
  bool overlayRemoteVideo() const;
  bool overlayLocalVideo() const;
  QString hangUpLabel() const;
  // The card's hang-up: ends the shown call only.
  Q_INVOKABLE void hangUpShown();
  QString accountCodeKind() const { return codePrompt_ ? codePrompt_->kind : QString(); }
  QString accountCodeLabel() const;
  QString accountCodeCancelLabel() const;
  QString accountCodeCallLabel() const;
  bool accountCodeMasked() const;
  Q_INVOKABLE bool isAccountCode(const QString& text) const;
  // The prompt's answer: a valid code (trimmed) dials the refused number again with it and
  // closes the prompt; any other text leaves it open.
  Q_INVOKABLE void submitAccountCode(const QString& code);
  Q_INVOKABLE void cancelAccountCode();
  // The call-ended notice's action: the summary of the ended call's captions, made here.
  Q_INVOKABLE void summariseEnded();
  // The readiness check, from the toast of a call that could not start offline.
  Q_INVOKABLE void openReadiness();

 signals:
  void changed();
  void ticked();
  // Something the user is told in a toast: a call that ended for a reason worth telling, an
  // action that failed, a call that could not be started.
  void toast(const QString& key, const QString& message);
  // The call-ended notice of a call whose captions can be summarised here: it stays longer and
  // carries the action (its label) that runs summariseEnded().
  void endedWithSummary(const QString& message, const QString& actionLabel);
  // A call that could not start while the server is away: its toast, whose action (the label)
  // runs openReadiness().
  void offlineStart(const QString& message, const QString& actionLabel);

 private:
  void apply();
  void follow(const PhoneState& s);
  std::optional<CallInfo> overlayCall() const;
  platform::Timer ticker_;
  void checkStart();
  bool addedCallEndedQuietly(const PhoneState& s);
  void tellEnded(const PhoneState& s);
  bool started_ = false;
  std::unique_ptr<CameraPromptNotices> notices_;
  platform::Subscription lifecycle_;
  bool seen_ = false;
  int lastCount_ = 0;
  bool hadIncoming_ = false;
  std::optional<CallInfo> lastEnded_;
  std::optional<types::PhoneActionError> lastError_;
  std::optional<types::PhoneActionError> error_;
  // The transcript of the call whose notice offered its summary last.
  QString endedTranscript_;
  CallWindowSync window_{std::make_shared<NoCallWindow>()};
  struct CodePrompt {
    QString kind;
    QString number;
  };
  std::optional<CodePrompt> codePrompt_;
};

}  // namespace tarn::call::ui

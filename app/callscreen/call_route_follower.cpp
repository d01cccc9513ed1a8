/*
 * Watches the phone, the minimised flag, the dial entry and the router, and turns their changes
 * into routes, toasts, prompts and the minimised call's card. follow() takes each phone state,
 * updates the shared providers, compares it with the last state to find what is new, and ends in
 * apply(), which refreshes QML, the card's ticker and the route. The overlay getters store nothing
 * and read the providers on each call. start() must run once before any of this happens.
 */
#include "app/callscreen/call_route_follower.h"
#include "app/callscreen/call_screen_parts.h"

#include "app/call/audio/call_tones.h"
#include "app/call/features/call_features_controller.h"
#include "app/call/media/microphone_meter.h"
#include "app/call/phone/dialer_input.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/captions.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/device_prefs.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/l10n/localizer.h"
#include "app/core/numbers/number_format.h"
#include "app/core/offline/net_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/router/router.h"
#include "app/platform/screens/app_lifecycle.h"
#include "app/registry/call_end_summary.h"
#include "app/registry/shell_services.h"
#include "app/types/enums/enum_traits.h"

using namespace std::chrono_literals;

namespace tarn::call::ui {

CallRouteFollower::CallRouteFollower(QObject* parent) : ViewModel(parent) {}

void CallRouteFollower::start() {
  // A second start would watch and connect everything twice, and each toast would come twice.
  if (started_) return;
  started_ = true;
  watch(phoneControllerProvider, [this](const PhoneState& s) { follow(s); });
  watch(callScreenMinimisedProvider, [this](bool) { apply(); });
  // While the app is away from the front, the far end's camera asks by desktop notice.
  notices_ = std::make_unique<CameraPromptNotices>(
      hostCameraPromptNotices(platform::ChannelHub::instance()),
      [](const QString& key, const QVariantMap& args) { return appText(key, args); });
  // notices_ has to exist by now, since this watch and the lifecycle observer below both use it
  // unchecked.
  watch(cameraPromptsProvider, [this](const CameraPrompts& p) {
    notices_->follow(p);
    emit changed();
  });
  // Every state but resumed counts as background. The current prompts go along, so one that was
  // already open when the app left the front is known too.
  lifecycle_ = platform::AppLifecycleHub::instance().observe([this](platform::AppLifecycle s) {
    notices_->setBackground(s != platform::AppLifecycle::resumed, container().read(cameraPromptsProvider));
  });
  // A name or picture found later redraws the card.
  watch(shownCallersProvider, [this](const QHash<QString, ShownCaller>&) { emit changed(); });
  // Without a dial entry there is no pending dial to follow, and the rest works as usual.
  if (std::shared_ptr<recents::DialerInput> input = dialEntry(container()))
    connect(input.get(), &recents::DialerInput::changed, this, [this] {
      checkStart();
      apply();
    });
  // A move made elsewhere in the app is checked against the calls again.
  if (platform::Router* router = platform::Router::of(this))
    connect(router, &platform::Router::locationChanged, this, &CallRouteFollower::apply);
  // Sets the route and the card for the state found at the start.
  apply();
}

// container() is not const, hence the cast here and in the getters below; they only read through
// it.
bool CallRouteFollower::minimised() const {
  return const_cast<CallRouteFollower*>(this)->container().read(callScreenMinimisedProvider);
}

QString CallRouteFollower::ongoingText() const {
  auto& c = const_cast<CallRouteFollower*>(this)->container();
  const QList<CallInfo> calls = c.read(phoneControllerProvider).calls;
  // The empty list is ruled out first because the chosen call is dereferenced below.
  if (!minimised() || calls.isEmpty()) return {};
  const std::optional<CallInfo> shown = chooseShownCall(calls, c.read(callFocusProvider));
  return CallUiTexts(appCatalogue())
      .text(QStringLiteral("app.call.ongoing_overlay"), {{QStringLiteral("caller"), callPartyName(*shown)}});
}

// Source of every overlay getter and of hangUpShown(), so they agree on the call. It takes the
// call the focus points to by the call screen's own choice and does not look for another: if the
// chosen call is held or incoming there is no card, even when a different call is active.
std::optional<CallInfo> CallRouteFollower::overlayCall() const {
  auto& c = const_cast<CallRouteFollower*>(this)->container();
  if (!c.read(callScreenMinimisedProvider)) return std::nullopt;
  const QList<CallInfo> calls = c.read(phoneControllerProvider).calls;
  if (calls.isEmpty()) return std::nullopt;
  const std::optional<CallInfo> shown = chooseShownCall(calls, c.read(callFocusProvider));
  if (!shown) return std::nullopt;
  switch (shown->state) {
    case CallState::calling:
    case CallState::ringing:
    case CallState::connecting:
    case CallState::active:
      return shown;
    default:
      return std::nullopt;
  }
}

// The looked-up title comes first, then the call's own party name, then the formatted number. A
// call not looked up yet gives a default entry with an empty title and so falls through.
QString CallRouteFollower::overlayName() const {
  const std::optional<CallInfo> c = overlayCall();
  if (!c) return {};
  const QString found =
      const_cast<CallRouteFollower*>(this)->container().read(shownCallersProvider).value(c->id).identity.title;
  if (!found.isEmpty()) return found;
  const QString name = callPartyName(*c);
  return name.isEmpty() ? recents::formatPhoneNumber(c->remoteNumber) : name;
}

// Empty when the card's name is nothing but the formatted number, which is no name to draw an
// avatar from.
QString CallRouteFollower::overlayAvatarName() const {
  const std::optional<CallInfo> c = overlayCall();
  if (!c) return {};
  const QString name = overlayName();
  return name == recents::formatPhoneNumber(c->remoteNumber) ? QString() : name;
}

QString CallRouteFollower::overlayPicture() const {
  const std::optional<CallInfo> c = overlayCall();
  if (!c) return {};
  return const_cast<CallRouteFollower*>(this)->container().read(shownCallersProvider).value(c->id).picture;
}

QString CallRouteFollower::overlayNumber() const {
  const std::optional<CallInfo> c = overlayCall();
  return c ? c->remoteNumber : QString();
}

QString CallRouteFollower::overlayTimer() const {
  const std::optional<CallInfo> c = overlayCall();
  // A call that is still being set up has no connection time and shows no timer.
  if (!c || !c->connectedAt) return {};
  // Worked out anew at each read rather than counted up, so a late tick does not add an error:
  // connected at 12:00:00 and read at 12:01:05, it formats 65 seconds.
  return formatCallDuration(c->connectedAt->secsTo(platform::systemClock().now()));
}

QString CallRouteFollower::overlayVideoBadge() const {
  const std::optional<CallInfo> c = overlayCall();
  if (!c) return {};
  const CameraPrompts prompts = const_cast<CallRouteFollower*>(this)->container().read(cameraPromptsProvider);
  return cameraPromptText(prompts, c->id,
                          [](const QString& key, const QVariantMap& args) { return appText(key, args); });
}

QString CallRouteFollower::overlayCallId() const {
  const std::optional<CallInfo> c = overlayCall();
  return c ? c->id : QString();
}

bool CallRouteFollower::overlayRemoteVideo() const {
  const std::optional<CallInfo> c = overlayCall();
  return c && c->remoteVideo;
}

bool CallRouteFollower::overlayLocalVideo() const {
  const std::optional<CallInfo> c = overlayCall();
  return c && c->video;
}

QString CallRouteFollower::hangUpLabel() const { return appText(QStringLiteral("app.call.hangup")); }

// Looks the call up again at the click, so a card whose call has just ended hangs up nothing.
void CallRouteFollower::hangUpShown() {
  const std::optional<CallInfo> c = overlayCall();
  if (!c) return;
  platform::detach(container().readNotifier(phoneControllerProvider).actions().hangUp(c->id),
                   QStringLiteral("[call ui] hang up from the card"));
}

// The catalogue's text, else the call screens' built-in English one.
static QString promptText(const QString& key, const QVariantMap& args = {}) {
  return CallUiTexts(appCatalogue()).text(key, args);
}

// The kind is the last part of the text key, so a new kind needs its own prompt_label_ text.
QString CallRouteFollower::accountCodeLabel() const {
  return codePrompt_ ? promptText(QStringLiteral("app.callreject.prompt_label_") + codePrompt_->kind) : QString();
}
QString CallRouteFollower::accountCodeCancelLabel() const {
  return promptText(QStringLiteral("app.callreject.prompt_cancel"));
}
QString CallRouteFollower::accountCodeCallLabel() const {
  return promptText(QStringLiteral("app.callreject.prompt_call"));
}

void CallRouteFollower::submitAccountCode(const QString& code) {
  if (!codePrompt_) return;
  const QString trimmed = code.trimmed();
  // A code that does not pass leaves the prompt open, so the user can correct it.
  if (!ui::isAccountCode(trimmed)) return;
  // Takes the number and closes the prompt in one step, before the dial: a second submit finds no
  // prompt and does not dial twice.
  const QString number = std::exchange(codePrompt_, std::nullopt)->number;
  emit changed();
  platform::detach(container().readNotifier(phoneControllerProvider).actions().dial(number, false, trimmed),
                   QStringLiteral("[call ui] dial with an account code"));
}

bool CallRouteFollower::accountCodeMasked() const { return codePrompt_ && ui::accountCodeMasked(codePrompt_->kind); }
// Trims as submitAccountCode() does, so that the prompt and the submit judge the same text alike.
bool CallRouteFollower::isAccountCode(const QString& text) const { return ui::isAccountCode(text.trimmed()); }

void CallRouteFollower::cancelAccountCode() {
  if (!codePrompt_) return;
  codePrompt_.reset();
  emit changed();
}

// Changes the flag alone; the watch set in start() then runs apply(), which finds the route.
void CallRouteFollower::restore() { container().readNotifier(callScreenMinimisedProvider).setStateIfChanged(false); }

// The order matters: what is new is judged against lastCount_, hadIncoming_, lastEnded_ and
// lastError_ from the state before, and each is overwritten only after its checks.
void CallRouteFollower::follow(const PhoneState& s) {
  auto& prompts = container().readNotifier(cameraPromptsProvider);
  const CameraPrompts nextPrompts = nextCameraPrompts(prompts.state(), s.calls);
  // Set only when different, so that the watchers are not woken by every phone state.
  if (nextPrompts != prompts.state()) prompts.setState(nextPrompts);
  auto& held = container().readNotifier(heldSinceProvider);
  // The clock is passed in, so calls newly held can be given the present time while the earlier
  // entries go in with the old state.
  const HeldSince next = nextHeldSince(held.state(), s.calls, platform::systemClock().now());
  if (next != held.state()) held.setState(next);
  // A new incoming call, or the end of every call, brings the call screen back.
  bool incoming = false;
  for (const CallInfo& c : s.calls) incoming = incoming || c.state == CallState::incoming;
  // Both are changes, not conditions: going from 2 calls to 0 counts, from 2 to 1 does not. While
  // a call keeps ringing, later states do not clear the flag again, and a second incoming call
  // beside it does not either.
  if ((s.calls.isEmpty() && lastCount_ > 0) || (incoming && !hadIncoming_))
    container().readNotifier(callScreenMinimisedProvider).setStateIfChanged(false);
  lastCount_ = static_cast<int>(s.calls.size());
  hadIncoming_ = incoming;
  // Kept for checkStart(), which runs on the dial entry's signal and has no phone state at hand.
  error_ = s.error;
  // The minimised call's card names its party as the call screen does.
  ShownCallers& callers = container().readNotifier(shownCallersProvider);
  // Entries of calls that are gone are dropped before the shown one is looked up.
  callers.keepOnly(s.calls);
  if (const std::optional<CallInfo> shown = chooseShownCall(s.calls, container().read(callFocusProvider)))
    callers.lookUp(*shown);
  // What was there before this follower started is not told again.
  if (seen_ && s.lastEndedCall && !(lastEnded_ && *lastEnded_ == *s.lastEndedCall)) tellEnded(s);
  // An outgoing call refused for want of a code opens the prompt. Its number is kept, so that
  // submitAccountCode() can dial it again with the code; apply() below tells QML.
  if (seen_ && s.lastEndedCall && !(lastEnded_ && *lastEnded_ == *s.lastEndedCall) &&
      s.lastEndedCall->direction == CallDirection::outgoing) {
    if (const auto kind = ui::accountCodeKind(s.lastEndedCall->rejectReason))
      codePrompt_ = CodePrompt{*kind, s.lastEndedCall->remoteNumber};
  }
  // An error that stays through several states is told once; if it clears and comes back, it is
  // told again. An error without a toast key is left to other views.
  if (seen_ && s.error && s.error != lastError_) {
    const QString name = types::memberName(*s.error);
    const QString key = actionErrorToastKey(name);
    if (!key.isEmpty()) emit toast(key, appText(actionErrorTextKey(name)));
  }
  // Stored last, after the comparisons above. seen_ makes the first state only set these marks and
  // tell nothing.
  lastEnded_ = s.lastEndedCall;
  lastError_ = s.error;
  seen_ = true;
  // The shown video call for a host's own call window (the desktop has none to update).
  const std::optional<CallInfo> windowCall = callWindowCall(s.calls, container().read(callFocusProvider));
  // No suitable call gives an empty frame, so a window shown for an earlier call does not keep its
  // old content.
  window_.frame(windowCall ? std::optional<CallWindowState>(
                                 callWindowStateFor(*windowCall, {}, [](const QString& key) { return appText(key); }))
                           : std::nullopt);
  apply();
}

// Needs s.lastEndedCall to be set, which follow() checks before calling.
void CallRouteFollower::tellEnded(const PhoneState& s) {
  const CallInfo& ended = *s.lastEndedCall;
  // The captions of the ended call are kept first, so that its transcript can be offered.
  std::optional<captions::RecentTranscript> transcript;
  if (const std::shared_ptr<captions::CaptionsController> hub =
          container().read(captions::captionsControllerProvider)) {
    // The sync has to come before the list is read, or the transcript of the call that just ended
    // might not be in it yet.
    hub->syncCalls(s.calls);
    for (const captions::RecentTranscript& t : hub->recentTranscripts())
      if (t.callId == ended.id) transcript = t;
  }
  // Read, not watched: the captions panel asked the model's capabilities while the call ran, and
  // a run without captions sends nothing for this.
  const shell::CallEndSummary& summary = shell::callEndSummary();
  // The null checks come before the dereference of offered. The offer needs a transcript, a
  // registered summary that can be opened, and its provider saying yes.
  const bool offer = transcript && summary.offered && summary.open && container().read(*summary.offered);
  const CallEndedNotice notice = callEndedNotice(endWorthTelling(ended), addedCallEndedQuietly(s), offer);
  if (!notice.shown) return;
  // The reason of a rejection is more exact than the general end reason, so it is taken when it
  // has a text.
  const QString key = rejectReasonTextKey(ended.rejectReason).value_or(endedCallTextKey(ended.endReason));
  const QString message = promptText(key, {{QStringLiteral("caller"), knownPartyName(container(), ended)}});
  if (!notice.summarise) {
    emit toast(QStringLiteral("call-ended-notice"), message);
    return;
  }
  // Dereferences the transcript, so callEndedNotice may ask for a summary only when offer was
  // true. The text is stored before the signal, so that summariseEnded() finds it however soon it
  // is called.
  endedTranscript_ = captions::captionTranscriptText(transcript->lines, appText(QStringLiteral("app.captions.them")),
                                                     appText(QStringLiteral("app.captions.you")));
  emit endedWithSummary(message, appText(QStringLiteral("app.ondevice_ai.call_summarise_short")));
}

void CallRouteFollower::summariseEnded() {
  const shell::CallEndSummary& summary = shell::callEndSummary();
  // The text stays after use until the next offered call replaces it, so the summary can be opened
  // again.
  if (endedTranscript_.isEmpty() || !summary.open) return;
  summary.open(container(), endedTranscript_);
}

// A call dialled to add someone to a call that goes on: the call screen's notice says why that
// person did not join, so the ended call is not told again.
bool CallRouteFollower::addedCallEndedQuietly(const PhoneState& s) {
  const CallInfo& ended = *s.lastEndedCall;
  // A rejection with a text of its own is still told, even for an added person.
  if (rejectReasonTextKey(ended.rejectReason)) return false;
  // The ended call itself is left out, since it may still be in the list.
  const bool othersLive =
      std::any_of(s.calls.begin(), s.calls.end(), [&](const CallInfo& c) { return c.id != ended.id && isCallLive(c); });
  if (!othersLive) return false;
  const std::shared_ptr<ParticipantCalls> added = container().read(participantCallsProvider);
  return added && added->claims(ended);
}

// Tells once why a dial failed to become a call, then clears the pending dial. Without that, each
// later change of the dial entry would tell the same failure again.
void CallRouteFollower::checkStart() {
  std::shared_ptr<recents::DialerInput> input = dialEntry(container());
  if (!input || !input->pending() || !input->pending()->failed) return;
  // Away from the server, a call that did not start says so and offers the readiness check.
  shell::ShellServices* shell = shell::shellServices();
  // Being offline explains the failure only when the phone has nothing more exact to say: no
  // error, or notReady. Any other error gets its own toast below, offline or not. Without shell
  // services the app counts as online.
  const bool offline = shell && shell->netState().state() != types::NetState::online &&
                       (!error_ || *error_ == types::PhoneActionError::notReady);
  if (offline) {
    emit offlineStart(appText(QStringLiteral("app.netstate.call_offline")),
                      appText(QStringLiteral("app.netstate.call_readiness")));
    input->clearPending();
    return;
  }
  // The general text covers both a missing error and an error whose key is empty.
  const QString key =
      error_ ? actionErrorTextKey(types::memberName(*error_)) : QStringLiteral("app.phone.ended.failed");
  emit toast(QStringLiteral("call-start-failed"),
             appText(key.isEmpty() ? QStringLiteral("app.phone.ended.failed") : key));
  input->clearPending();
}

void CallRouteFollower::openReadiness() {
  if (platform::Router* router = platform::Router::of(this)) router->push(QStringLiteral("/readiness"));
}

void CallRouteFollower::apply() {
  // Emitted before the router check, so the card and the prompts stay current without a router
  // too.
  emit changed();
  // The card's call time runs while the card shows.
  if (overlayShown() && !ticker_.isActive())
    ticker_ = platform::systemTimers().periodic(std::chrono::milliseconds(1000), [this] { emit ticked(); });
  else if (!overlayShown())
    ticker_.cancel();
  platform::Router* router = platform::Router::of(this);
  // Without a router there is nowhere to go, but the signal and the ticker above have done their
  // part.
  if (!router) return;
  auto& c = container();
  const bool hasCalls = !c.read(phoneControllerProvider).calls.isEmpty();
  bool startPending = false;
  if (std::shared_ptr<recents::DialerInput> input = dialEntry(c)) {
    const auto& p = input->pending();
    // A cancelled or failed dial does not hold the call screen open, by the same test as in
    // CallPendingDial::take().
    startPending = p && !p->cancelled && !p->failed;
  }
  // No route means to stay where the app is. The minimised flag and the current location are read
  // afresh, so the decision rests on the present state and not on the signal that led here.
  const std::optional<QString> route =
      callRouteFor(hasCalls, router->location(), c.read(callScreenMinimisedProvider), startPending);
  // Never from inside the router's own signal: the move waits for the event loop.
  if (route)
    QMetaObject::invokeMethod(
        router, [router, target = *route] { router->go(target); }, Qt::QueuedConnection);
}

}  // namespace tarn::call::ui

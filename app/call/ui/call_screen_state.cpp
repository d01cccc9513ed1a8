/*
 * Holds the state behind the call screen, and the follower that routes to and from that screen.
 * Phone, focus, notice, caller and directory changes arrive through watches and are copied into
 * fields; refresh() then picks the shown call and rebuilds the row models, and the getters read
 * the result. User actions go the other way, to the phone controller or the feature actions, whose
 * failures return as a notice through callNoticeProvider. Both classes meet in shared providers:
 * CallRouteFollower::follow() fills the hold times and camera prompts that the screen shows.
 */
#include "app/call/ui/call_screen_state.h"

#include "app/call/ui/add_call_contacts.h"

#include "app/call/audio/call_tones.h"
#include "app/call/features/call_features_controller.h"
#include "app/call/media/microphone_meter.h"
#include "app/call/phone/dialer_input.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/captions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/account_services.h"
#include "app/core/accounts/device_prefs.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/history/recents_providers.h"
#include "app/core/l10n/localizer.h"
#include "app/core/numbers/number_format.h"
#include "app/core/state/me_profile_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/router/router.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtGui/QKeySequence>

#include <algorithm>

using namespace std::chrono_literals;

namespace tarn::call::ui {

// Null leaves the choice to chooseShownCall(). answer() and otherCallAction() set the id, and
// starting another call from the add keypad clears it.
const platform::StateProvider<std::optional<QString>> callFocusProvider(QStringLiteral("callFocus"),
                                                                        [](platform::Ref&) {
                                                                          return std::optional<QString>();
                                                                        });
// Set by minimise(); cleared by restore(), and by follow() when a call starts ringing in or the
// last call ends.
const platform::StateProvider<bool> callScreenMinimisedProvider(QStringLiteral("callScreenMinimised"),
                                                                [](platform::Ref&) { return false; });
// The notice lives in a provider and not in the screen, so a feature that finishes later can
// report with nothing but the container.
const platform::StateProvider<CallNoticeState> callNoticeProvider(QStringLiteral("callNotice"),
                                                                  [](platform::Ref&) { return CallNoticeState(); });
// Null means there is no park result to show. An empty string is a result without a slot code, for
// which parkedText() shows just the park label.
const platform::StateProvider<std::optional<QString>> callParkResultProvider(QStringLiteral("callParkResult"),
                                                                             [](platform::Ref&) {
                                                                               return std::optional<QString>();
                                                                             });

// CallRouteFollower::follow() writes this map; the call screen only reads it.
const platform::StateProvider<HeldSince> heldSinceProvider(QStringLiteral("heldSince"),
                                                           [](platform::Ref&) { return HeldSince(); });

// A call that was already held keeps its start time and a newly held one gets now. With A held
// since 10:00 and B put on hold at 10:05, the result is A 10:00 and B 10:05. A resumed call drops
// out, so a later hold of it starts from zero.
HeldSince nextHeldSince(const HeldSince& current, const QList<CallInfo>& calls, const QDateTime& now) {
  HeldSince next;
  for (const CallInfo& c : calls)
    if (c.state == CallState::held) next.insert(c.id, current.value(c.id, now));
  // Equal sizes plus every key found in current mean the same set of calls, and their times were
  // carried over, so current itself can be returned. A differing key, such as A resumed while B
  // was held, fails the test although the sizes match.
  if (next.size() == current.size()) {
    bool same = true;
    for (auto it = next.cbegin(); it != next.cend(); ++it) same = same && current.contains(it.key());
    if (same) return current;
  }
  return next;
}

namespace {

constexpr platform::Millis kNoticeShown{8000};

std::unique_ptr<platform::KeyedListModel<CallUiRow>> rowModel() {
  using platform::listRole;
  // A row is identified by its key field, which is why rows for calls carry the call id in it. The
  // quoted role names are the ones a view binds to; note that key and enabled are published as
  // rowKey and rowEnabled.
  return std::make_unique<platform::KeyedListModel<CallUiRow>>(
      [](const CallUiRow& r) { return r.key; },
      std::vector<platform::ListRole<CallUiRow>>{
          listRole("rowKey", &CallUiRow::key), listRole("label", &CallUiRow::label),
          listRole("detail", &CallUiRow::detail), listRole("icon", &CallUiRow::icon),
          listRole("selected", &CallUiRow::selected), listRole("rowEnabled", &CallUiRow::enabled),
          listRole("busy", &CallUiRow::busy), listRole("reason", &CallUiRow::reason),
          listRole("kind", &CallUiRow::kind), listRole("value", &CallUiRow::value)});
}

QString catalogueText(const QString& key, const QVariantMap& args) { return appText(key, args); }

// The feature runner: the notice clears when a request starts; a failure becomes the notice.
QCoro::Task<void> runWithNotice(platform::ProviderContainer* c, QCoro::Task<void> task) {
  c->readNotifier(callNoticeProvider).setStateIfChanged(CallNoticeState());
  std::optional<CallNoticeState> failed;
  // Only a CallFeatureFailure carries its own kind, message and code to the user. Another standard
  // exception is logged and shown as the general failure. Neither is thrown on, so the detached
  // task ends normally.
  try {
    co_await std::move(task);
  } catch (const CallFeatureFailure& f) {
    failed = CallNoticeState{f.kind, f.message, f.code, std::nullopt};
  } catch (const std::exception& e) {
    qWarning().noquote() << "[call ui] a call feature failed:" << e.what();
    failed = CallNoticeState{InCallNotice::featureFailed, std::nullopt, std::nullopt, std::nullopt};
  }
  if (failed) c->readNotifier(callNoticeProvider).setState(*failed);
}

QCoro::Task<void> parkAndShow(platform::ProviderContainer* c, std::shared_ptr<CallFeatureActions> f, QString callId,
                              int orbit) {
  // The shared pointer parameter keeps the feature actions alive during the wait. A throw from
  // park() skips the result below, so the previous park result stays and the caller's
  // runWithNotice() shows the failure.
  auto parking = f->park(callId, orbit);
  const QString code = co_await std::move(parking);
  c->readNotifier(callParkResultProvider).setState(code);
}

// The server's video conference of the call, the camera following it: off before it ends; on
// once the server accepted (off and on again when it was already on, so that the new media
// carries it).
QCoro::Task<void> switchVideoConference(platform::ProviderContainer* c, std::shared_ptr<CallFeatureActions> f,
                                        QString callId, bool on) {
  PhoneController& phone = c->readNotifier(phoneControllerProvider);
  // The camera's state is read once, before anything is sent, and decides the steps. Switching on
  // with the camera on runs conference, camera off, camera on; with the camera off it runs
  // conference, camera on. Switching off with the camera on runs camera off, conference; with the
  // camera off it runs the conference step alone.
  bool camera = false;
  for (const CallInfo& info : phone.state().calls)
    if (info.id == callId) camera = info.video;
  if (!on && camera) {
    auto stopping = phone.setVideo(callId, false);
    co_await std::move(stopping);
  }
  auto switching = f->setVideoConference(callId, on);
  const bool accepted = co_await std::move(switching);
  // A refused switch leaves the camera as it was. After switching off nothing remains to be done,
  // as the camera went off first.
  if (!on || !accepted) co_return;
  if (camera) {
    auto stopping = phone.setVideo(callId, false);
    co_await std::move(stopping);
  }
  auto starting = phone.setVideo(callId, true);
  co_await std::move(starting);
}

CallUiRow makeRow(QString key, QString label, QString detail = {}, int icon = 0, bool selected = false,
                  bool enabled = true, bool busy = false, QString reason = {}, QString kind = {}, QString value = {}) {
  CallUiRow r;
  r.key = std::move(key);
  r.label = std::move(label);
  r.detail = std::move(detail);
  r.icon = icon;
  r.selected = selected;
  r.enabled = enabled;
  r.busy = busy;
  r.reason = std::move(reason);
  r.kind = std::move(kind);
  r.value = std::move(value);
  return r;
}

// The dial pad's entry; none where the recents have no store (a screen shown on its own).
std::shared_ptr<recents::DialerInput> dialEntry(platform::ProviderContainer& c) {
  // Reading the provider may throw; callers get null for that and have to test for it.
  try {
    return c.read(recents::dialerInputProvider);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[call ui] no dial entry:" << e.what();
    return nullptr;
  }
}

}  // namespace

CallScreenState::CallScreenState(QObject* parent)
    : ScreenState(QStringLiteral("CallScreen"), parent),
      controls_(rowModel()),
      otherCalls_(rowModel()),
      sheetRows_(rowModel()),
      addOnCall_(rowModel()),
      roster_(rowModel()) {}

// Ending belongs in this destructor: the release callbacks given to own() use members of this
// class, which are gone by the time the base class is destroyed.
CallScreenState::~CallScreenState() { end(); }

void CallScreenState::onStart() {
  watch(phoneControllerProvider, [this](const PhoneState& s) {
    calls_ = s.calls;
    lineReady_ = s.phase == types::PhoneSetup::ready;
    // The error is worked out afresh from each phone state, so it disappears with the first state
    // that has none. notReady sets no text here; lineReady_ carries the line's readiness.
    actionErrorKey_.reset();
    if (s.error && *s.error != PhoneActionError::notReady)
      actionErrorKey_ = actionErrorTextKey(types::memberName(*s.error));
    refresh();
  });
  watch(callFocusProvider, [this](const std::optional<QString>&) { refresh(); });
  watch(callParkResultProvider, [this](const std::optional<QString>& r) {
    parkResult_ = r;
    refresh();
  });
  watch(callNoticeProvider, [this](const CallNoticeState& n) {
    // Compared before notice_ is overwritten, so the same notice arriving again does not restart
    // its time. A notice shown at 0 s and repeated at 5 s still goes at 8 s; a different one at 5
    // s stays until 13 s.
    const bool different = n != notice_;
    notice_ = n;
    // Shown 8 s from its first showing or its last change.
    if (different && n.notice)
      armOnce(QStringLiteral("notice"), kNoticeShown, [this] { dismissNotice(); });
    else if (!n.notice)
      cancelTimer(QStringLiteral("notice"));
    refresh();
  });
  if (std::shared_ptr<recents::DialerInput> input = dialEntry(container())) {
    // The lambda holds the shared pointer, so the dial entry lives at least as long as this
    // connection. own() registers the disconnect that lets go of it.
    const QMetaObject::Connection c = connect(input.get(), &recents::DialerInput::changed, this, [this, input] {
      const auto& p = input->pending();
      // A dial that was cancelled or has failed no longer counts as pending, although the entry
      // may still hold it.
      pendingDial_ = p && !p->cancelled && !p->failed ? std::optional<QString>(p->number) : std::nullopt;
      refresh();
    });
    own(platform::ScreenResource::subscription, QStringLiteral("dialEntry"), [c] { QObject::disconnect(c); });
    // The signal tells only later changes, so a dial that was already pending when the screen
    // opened is picked up by hand.
    const auto& p = input->pending();
    pendingDial_ = p && !p->cancelled && !p->failed ? std::optional<QString>(p->number) : std::nullopt;
  }
  if (std::shared_ptr<AudioOutputSource> source = outputs()) {
    const QMetaObject::Connection c = connect(source.get(), &AudioOutputSource::changed, this, [this] { refresh(); });
    own(platform::ScreenResource::subscription, QStringLiteral("audioOutputs"), [c] { QObject::disconnect(c); });
    // A headset plugged in since the last call is offered in this one.
    source->refresh();
  }
  // Without a sign-in (a screen shown on its own) there are no server features or captions.
  {
    auto changes = std::make_shared<platform::Subscription>(features()->onChanged([this] { refresh(); }));
    own(platform::ScreenResource::subscription, QStringLiteral("callFeatures"), [changes] { changes->cancel(); });
  }
  watch(shownCallersProvider, [this](const QHash<QString, ShownCaller>& callers) {
    // The old and new entries of the shown call are compared before callers_ is replaced, so news
    // about other calls causes no redraw. bump() is used and not refresh(), because refresh()
    // itself works on this provider through keepOnly() and lookUp() and would come back here.
    const bool redraw = shown_ && callers.value(shown_->id) != callers_.value(shown_->id);
    callers_ = callers;
    if (redraw) bump();
  });
  watch(cameraPromptsProvider, [this](const CameraPrompts& p) {
    prompts_ = p;
    refresh();
  });
  // The user's own call keys once they are read; the defaults until then and without a sign-in.
  try {
    watch(recents::effectiveCallKeysProvider,
          [this](const recents::EffectiveCallKeys& k) { keys_ = callKeyBindingsOf(k.ops, k.dtmf); });
  } catch (const std::exception& e) {
    qInfo().noquote() << "[call ui] default call keys:" << e.what();
  }
  try {
    watch(captions::captionsControllerProvider, [this](const std::shared_ptr<captions::CaptionsController>& c) {
      // The previous controller's connection goes first; otherwise a replaced controller could
      // still trigger refresh(). The connection is kept in a member so that the release callback
      // registered below can drop it too.
      QObject::disconnect(captionsChanged_);
      if (c) {
        captionsChanged_ = connect(c.get(), &captions::CaptionsController::changed, this, [this] { refresh(); });
        platform::detach(c->loadOptions(), QStringLiteral("[call ui] captions options"));
      }
      refresh();
    });
  } catch (const std::exception& e) {
    qInfo().noquote() << "[call ui] no captions:" << e.what();
  }
  // The contact searches are listened to directly on the container and not through watch(), so
  // their subscriptions need this release of their own.
  own(platform::ScreenResource::subscription, QStringLiteral("contactSearches"), [this] { contactSearches_.clear(); });
  own(platform::ScreenResource::subscription, QStringLiteral("captions"),
      [this] { QObject::disconnect(captionsChanged_); });
  // Hold times appear only in the rows of the other calls, so those are rebuilt and the rest is
  // left alone.
  watch(heldSinceProvider, [this](const HeldSince& h) {
    heldSince_ = h;
    rebuildOtherCalls();
  });
  armPeriodic(QStringLiteral("ticker"), 1000ms, [this] {
    rebuildOtherCalls();  // the hold times advance
    emit ticked();
  });
  // Builds the first rows from whatever the sources have delivered by now.
  refresh();
}

QList<CallInfo> CallScreenState::calls() const { return calls_; }

// container() is not a const method, hence the cast; the const getters need the actions without
// changing the screen.
std::shared_ptr<CallFeatureActions> CallScreenState::features() const {
  return const_cast<CallScreenState*>(this)->container().read(callFeatureActionsProvider);
}

std::shared_ptr<AudioOutputSource> CallScreenState::outputs() const {
  return const_cast<CallScreenState*>(this)->container().read(audioOutputSourceProvider);
}

// Null stands both for a provider that cannot be read and for one that holds no controller, so
// callers need a single test.
std::shared_ptr<captions::CaptionsController> CallScreenState::captionsController() const {
  try {
    return const_cast<CallScreenState*>(this)->container().read(captions::captionsControllerProvider);
  } catch (const std::exception&) {
    return nullptr;
  }
}

CallUiTexts CallScreenState::texts() const { return CallUiTexts(appCatalogue()); }

QString CallScreenState::t(const QString& key, const QVariantMap& args) const { return texts().text(key, args); }
QString CallScreenState::text(const QString& key, const QVariantMap& args) const { return catalogueText(key, args); }

// One signal stands for the whole state. The getters compute their values when read, so fields and
// rows must be up to date before this is called.
void CallScreenState::bump() {
  ++rev_;
  emit changed();
}

// The order matters: the shown call is chosen first because every rebuild below depends on it, a
// sheet that lost its call is closed before the sheet rows are built, and the signals come last.
// While the screen is not shown nothing is rebuilt, though the watches go on storing new values in
// the fields.
void CallScreenState::refresh() {
  if (!isShown()) return;
  const std::optional<QString> focus = container().read(callFocusProvider);
  shown_ = chooseShownCall(calls_, focus);
  ShownCallers& callers = container().readNotifier(shownCallersProvider);
  callers.keepOnly(calls_);
  if (shown_) callers.lookUp(*shown_);
  // A sheet of a call that is gone, or no longer connected where that matters, closes.
  if (!sheet_.isEmpty() && sheet_ != u"addKeypad") {
    // The sheet is judged by the call it was opened for, not by the shown one. The keypad stays
    // while that call exists in any state; the other sheets need it active or held. A call missing
    // from calls_ leaves keep false. The addKeypad sheet belongs to no call and is not tested.
    bool keep = false;
    for (const CallInfo& c : calls_)
      if (c.id == sheetCallId_)
        keep = sheet_ == u"keypad" || c.state == CallState::active || c.state == CallState::held;
    if (!keep) {
      sheet_.clear();
      moveSheet_.reset();
    }
  }
  rebuildControls();
  rebuildOtherCalls();
  rebuildSheetRows();
  rebuildRoster();
  followMicLevel();
  bump();
  emit ticked();
}

void CallScreenState::rebuildRoster() {
  // The directory is first followed when a room has at least two others in it, and stays followed
  // from then on. A directory callback may come back into this method; by then colleaguesFollowed_
  // is set, so it does not start again.
  const std::optional<ConferenceRoom> room = shown_ ? shown_->room : std::nullopt;
  // Members without a name of their own are named after their colleague.
  if (room && room->others().size() > 1 && !colleaguesFollowed_) followColleagues();
  QList<RosterColleague> colleagues;
  for (const contacts::DirectoryEntry& e : colleagues_) colleagues << RosterColleague{e.userId, e.extension, e.name};
  QList<CallUiRow> rows;
  for (const RosterRow& r : conferenceRoster(room, roomFallbackNames(room, colleagues))) {
    CallUiRow row;
    row.key = r.id;
    row.label =
        r.name.isEmpty() ? t(QStringLiteral("app.call.video.participant_n"), {{QStringLiteral("n"), r.place}}) : r.name;
    row.selected = r.muted;
    // Held wins over muted in kind and detail, while selected carries the mute alone. A member who
    // is both has kind "held" and selected true.
    row.kind = r.held ? QStringLiteral("held") : r.muted ? QStringLiteral("muted") : QString();
    row.detail = r.held    ? text(QStringLiteral("app.call_remote.member_held"), {{QStringLiteral("name"), row.label}})
                 : r.muted ? text(QStringLiteral("app.call_remote.member_muted"), {{QStringLiteral("name"), row.label}})
                           : row.label;
    // The common row type has no fields for a number and a user, so value and reason carry them in
    // this list.
    row.value = r.number;
    row.reason = r.user;
    rows << row;
  }
  rosterCount_ = static_cast<int>(rows.size());
  roster_->setItems(rows);
}

QString CallScreenState::rosterLabel() const {
  return text(QStringLiteral("app.call_remote.roster_label"), {{QStringLiteral("count"), rosterCount_}});
}

QString CallScreenState::rosterHeldText() const { return text(QStringLiteral("app.call_remote.on_hold")); }

void CallScreenState::followMicLevel() {
  // Runs with every refresh() but acts only when the connected call changes. Holding call A keeps
  // its id, so its meter goes on. Moving to call B clears the level and arms the timer again.
  // Without a connected call the timer is cancelled.
  const bool connected = shown_ && (shown_->state == CallState::active || shown_->state == CallState::held);
  const QString id = connected ? shown_->id : QString();
  if (id == micCallId_) return;
  micCallId_ = id;
  if (micLevel_) {
    micLevel_.reset();
    emit micLevelChanged();
  }
  if (id.isEmpty()) {
    cancelTimer(QStringLiteral("micLevel"));
    return;
  }
  armPeriodic(QStringLiteral("micLevel"), 250ms, [this] { sampleMicLevel(); });
}

bool CallScreenState::micLevelHigh() const { return micMeterHigh(micLevel()); }
QString CallScreenState::micLevelText() const { return micMeterValueText(micLevel()); }

void CallScreenState::sampleMicLevel() {
  // One request at a time; a tick that falls due meanwhile is skipped.
  if (sampling_ || micCallId_.isEmpty()) return;
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  // Without an engine or a media session for the call this tick does nothing, and the next one
  // tries again.
  WebRtcMediaSession* session = phone.engine() ? phone.engine()->mediaSession(micCallId_) : nullptr;
  if (!session) return;
  // Set before the request goes out. Both callbacks clear it before any early return, as a flag
  // left set would block every later sample.
  sampling_ = true;
  const QString id = micCallId_;
  applyWhileShown(
      session->stats(),
      [this, id](const MediaStats& stats) {
        sampling_ = false;
        // The id captured with the request is compared with the present one, so an answer that
        // arrives after a move to another call is not shown as that call's level.
        if (id != micCallId_ || !stats.audioLevel) return;
        // Mute is looked up when the answer arrives, not when it was asked for, so a microphone
        // muted in between shows 0 at once. Otherwise the meter is computed from the level shown
        // before and the new one, starting from 0.
        bool muted = false;
        for (const CallInfo& c : calls_)
          if (c.id == id) muted = c.muted;
        micLevel_ = muted ? 0.0 : micMeterShown(micLevel_.value_or(0), micLevelFromAudioLevel(*stats.audioLevel));
        emit micLevelChanged();
      },
      [this](const std::exception_ptr&) {
        sampling_ = false;
        // A failed request lowers a visible level to 0. A level that was never set stays unset,
        // and no signal is sent when nothing changes.
        if (!micLevel_ || *micLevel_ == 0) return;
        micLevel_ = 0.0;
        emit micLevelChanged();
      });
}

// As soon as a call is shown the pending view gives way to it, even if the dial entry still
// reports the dial.
bool CallScreenState::pending() const { return !shown_ && pendingDial_.has_value(); }
QString CallScreenState::pendingNumber() const {
  return pendingDial_ ? recents::formatPhoneNumber(*pendingDial_) : QString();
}

QString CallScreenState::callStateName() const { return shown_ ? types::memberName(shown_->state) : QString(); }
QString CallScreenState::partyName() const {
  if (!shown_) return {};
  // The looked-up title is preferred; without an entry, or with an empty title, the name comes
  // from the call itself.
  const auto found = callers_.constFind(shown_->id);
  return found != callers_.cend() && !found->identity.title.isEmpty() ? found->identity.title : callPartyName(*shown_);
}
QString CallScreenState::partyTooltip() const { return shown_ ? callPartyTooltip(*shown_) : QString(); }

QString CallScreenState::numberLine() const {
  if (!shown_) return {};
  const auto found = callers_.constFind(shown_->id);
  // Once the lookup has an entry, its subtitle alone decides, and a null subtitle leaves the line
  // blank. The number is the fallback only while there is no entry, and only if the name does not
  // already show it.
  if (found != callers_.cend()) return found->identity.subtitle.value_or(QString());
  if (!nameDiffersFromNumber(*shown_)) return {};
  return recents::formatPhoneNumber(shown_->remoteNumber);
}

QString CallScreenState::picture() const {
  if (!shown_) return {};
  return callers_.value(shown_->id).picture;
}

QString CallScreenState::avatarName() const {
  // When the party is known only by its number there is no name to draw an avatar from, so the
  // result is empty. initials() follows the same rule.
  if (!shown_ || partyName() == recents::formatPhoneNumber(shown_->remoteNumber)) return {};
  return partyName();
}

QString CallScreenState::initials() const {
  if (!shown_ || partyName() == recents::formatPhoneNumber(shown_->remoteNumber)) return {};
  QString out;
  // Takes the first letter of the first two words, not of the first and last: "Front Desk East"
  // gives "FD". SkipEmptyParts keeps double spaces from producing an empty part, on which front()
  // would not be valid.
  for (const QString& part : partyName().split(u' ', Qt::SkipEmptyParts)) {
    if (out.size() == 2) break;
    out += part.front().toUpper();
  }
  return out;
}

bool CallScreenState::remoteHold() const {
  return shown_ && shown_->remoteHeld && (shown_->state == CallState::active || shown_->state == CallState::held);
}

QString CallScreenState::stateText() const {
  if (!shown_) return {};
  // The cases are tried in order: the other side's hold first, then the number of an active call
  // that has a name, then the text of the state. So an active call the other side holds shows the
  // hold, not the number.
  if (remoteHold()) return t(QStringLiteral("app.call.on_hold_by"), {{QStringLiteral("name"), partyName()}});
  const QString stateKey = shown_->state == CallState::ended
                               ? QStringLiteral("app.phone.ended.local_hangup")
                               : QStringLiteral("app.phone.call_state.") + types::memberName(shown_->state);
  if (nameDiffersFromNumber(*shown_) && shown_->state == CallState::active)
    return recents::formatPhoneNumber(shown_->remoteNumber);
  return text(stateKey);
}

QString CallScreenState::stateNumber() const {
  // Fills in where stateText() leaves the number out. A ringing call with a name has the state
  // there and the number here; once active, the number moves to stateText() and this is empty, so
  // it is not shown twice.
  if (!shown_ || !nameDiffersFromNumber(*shown_) || remoteHold() || shown_->state == CallState::active) return {};
  return recents::formatPhoneNumber(shown_->remoteNumber);
}

QString CallScreenState::timerText() const {
  // The duration is worked out at each read from connectedAt, so no counter has to be kept in
  // step; ticked() tells the view when to read again.
  if (!shown_ || !shown_->connectedAt) return {};
  return formatCallDuration(shown_->connectedAt->secsTo(clock_->now()));
}

QString CallScreenState::timerLabel() const {
  return t(QStringLiteral("app.call.timer"), {{QStringLiteral("time"), timerText()}});
}

bool CallScreenState::showChip() const {
  return shown_ && (shown_->state == CallState::active || shown_->state == CallState::held);
}

QVariantMap CallScreenState::chip() const {
  if (!shown_) return {};
  const QualityChip c = qualityChipFor(*shown_);
  return {{QStringLiteral("colour"), c.colour},
          {QStringLiteral("text"), text(c.textKey)},
          {QStringLiteral("showText"), c.showText},
          {QStringLiteral("mos"), c.mos ? QStringLiteral("MOS ") + *c.mos : QString()}};
}

QString CallScreenState::weakHint() const {
  if (!shown_) return {};
  const std::optional<WeakHint> hint = weakConnectionHint(*shown_);
  if (!hint) return {};
  return text(hint->key, hint->name.isEmpty() ? QVariantMap() : QVariantMap{{QStringLiteral("name"), hint->name}});
}

QString CallScreenState::reconnectingText() const { return text(QStringLiteral("app.call_media.reconnecting")); }

QVariantMap CallScreenState::verification() const {
  // Only an incoming call has a caller to verify.
  if (!shown_ || shown_->direction != CallDirection::incoming) return {};
  const std::optional<CallerVerification> v = callerVerificationOf(shown_->verstat);
  if (!v) return {};
  const QString name = callerVerificationName(*v);
  // The verification's name is used three times: "passed" gives the key "call-verstat-passed", the
  // text "app.stir.passed" and the tone "success". A name missing from this table gets an empty
  // tone.
  static const QHash<QString, QString> tones = {{QStringLiteral("passed"), QStringLiteral("success")},
                                                {QStringLiteral("failed"), QStringLiteral("danger")},
                                                {QStringLiteral("none"), QStringLiteral("neutral")}};
  return {{QStringLiteral("key"), QStringLiteral("call-verstat-") + name},
          {QStringLiteral("text"), t(QStringLiteral("app.stir.") + name)},
          {QStringLiteral("tone"), tones.value(name)}};
}

QString CallScreenState::handoverNote() const {
  if (!shown_ || shown_->direction != CallDirection::incoming) return {};
  return shown_->note.value_or(QString());
}

QString CallScreenState::accountLine() const {
  if (!incoming()) return {};
  core::AccountServices* services = nullptr;
  try {
    services = const_cast<CallScreenState*>(this)->container().read(core::accountServicesProvider);
  } catch (const std::exception&) {
    return {};
  }
  // With fewer than two saved accounts there is nothing to tell apart, so the line stays empty. A
  // call without a line id is taken to be for the active account.
  if (!services || services->accountList().accounts.size() < 2) return {};
  const std::optional<core::SavedAccount> account =
      services->accountList().find(shown_->lineId ? shown_->lineId : services->activeAccountId());
  if (!account) return {};
  return text(QStringLiteral("app.accounts.incoming_for"), {{QStringLiteral("name"), account->login}});
}

QString CallScreenState::remoteMutedText() const {
  if (!shown_ || !showsRemoteMuted(*shown_)) return {};
  return text(QStringLiteral("app.call_remote.muted"), {{QStringLiteral("name"), partyName()}});
}

QVariantMap CallScreenState::camera() const {
  if (!shown_) return {};
  // While a change is pending the button already shows the requested state: video false with
  // videoPending true reads as on, selected and busy. The button is enabled only in an active call
  // that is not sharing its screen.
  const bool on = shown_->videoPending.value_or(shown_->video);
  const bool active = shown_->state == CallState::active;
  return {
      {QStringLiteral("label"), text(on ? QStringLiteral("app.call.video.off") : QStringLiteral("app.call.video.on"))},
      {QStringLiteral("icon"), on ? 0xE1A5 : 0xE1A6},
      {QStringLiteral("selected"), on},
      {QStringLiteral("busy"), shown_->videoPending.has_value()},
      {QStringLiteral("enabled"), active && !shown_->screenSharing}};
}

QVariantMap CallScreenState::share() const {
  if (!shown_) return {};
  // Choosing a screen needs the screen-share chooser, which this build does not have yet.
  return {{QStringLiteral("label"), text(shown_->screenSharing ? QStringLiteral("app.call.video.stop_sharing")
                                                               : QStringLiteral("app.call.video.share"))},
          {QStringLiteral("icon"), shown_->screenSharing ? 0xE150 : 0xE14F},
          {QStringLiteral("selected"), shown_->screenSharing},
          {QStringLiteral("enabled"), false}};
}

QString CallScreenState::noticeText() const {
  if (!notice_.notice) return {};
  const NoticeText n = ui::noticeText(*notice_.notice, notice_.addFailure, notice_.code, notice_.detail,
                                      core::currentLocaleTag().value_or(QStringLiteral("en")));
  // A literal text is shown as it stands. Otherwise the key must be set, and viaCallTexts decides
  // between the two text lookups.
  if (n.literal) return *n.literal;
  // Only the missed-participant text takes a name, and the notice's detail carries it.
  QVariantMap args;
  if (*notice_.notice == InCallNotice::participantMissed)
    args.insert(QStringLiteral("name"), notice_.detail.value_or(QString()));
  return n.viaCallTexts ? t(*n.key, args) : text(*n.key, args);
}

QString CallScreenState::parkedText() const {
  if (!parkResult_) return {};
  if (parkResult_->isEmpty()) return t(QStringLiteral("app.call.park_label"));
  return t(QStringLiteral("app.call.parked"), {{QStringLiteral("slot"), *parkResult_}});
}

QString CallScreenState::pickupText() const {
  if (!parkResult_) return {};
  // A dial plan that yields no pickup code for this slot leaves the hint empty.
  const std::optional<QString> code = pickupCode(features()->parkDialPlan(), *parkResult_);
  if (!code) return {};
  return t(QStringLiteral("app.call.parked_pickup"), {{QStringLiteral("pickup"), *code}});
}

QString CallScreenState::actionError() const { return actionErrorKey_ ? text(*actionErrorKey_) : QString(); }

bool CallScreenState::blindAvailable() const { return features()->features().contains(CallFeature::blindTransfer); }

bool CallScreenState::transferUnavailable() const {
  const QSet<CallFeature> f = features()->features();
  // Either kind of transfer is enough to make transferring available.
  return !f.contains(CallFeature::blindTransfer) && !f.contains(CallFeature::attendedTransfer);
}

QString CallScreenState::recordingBanner() const {
  if (!shown_ || !features()->recordingOn(shown_->id)) return {};
  return text(features()->recordingPaused(shown_->id) ? QStringLiteral("app.call.recording_banner_paused")
                                                      : QStringLiteral("app.call.recording_banner"));
}

QString CallScreenState::cameraPrompt() const {
  if (!shown_) return {};
  return cameraPromptText(prompts_, shown_->id,
                          [this](const QString& key, const QVariantMap& args) { return text(key, args); });
}

void CallScreenState::cameraPromptNotNow() {
  if (shown_) dismissCameraPrompt(container(), shown_->id);
}

void CallScreenState::cameraPromptTurnOn() {
  if (!shown_) return;
  platform::detach(turnOnCameraFromPrompt(&container(), shown_->id, shownGuard()),
                   QStringLiteral("[call ui] camera from prompt"));
}

void CallScreenState::rebuildControls() {
  // An incoming call has no controls, and the empty list also clears those of the call shown
  // before. press() matches the row keys used here, so a new control needs a branch there as well.
  QList<CallUiRow> rows;
  if (shown_ && shown_->state != CallState::incoming) {
    const CallInfo& c = *shown_;
    rows << makeRow(QStringLiteral("call-mute"),
                    text(c.muted ? QStringLiteral("app.phone.unmute") : QStringLiteral("app.phone.mute")), {},
                    c.muted ? 0xE119 : 0xE118, c.muted, isCallLive(c));
    rows << makeRow(QStringLiteral("call-keypad"), text(QStringLiteral("app.phone.keypad")), {}, 0xE0E9, false,
                    c.isLive());
    const QList<AudioOutputChoice> choices = outputs()->choices();
    // With fewer than two outputs there is nothing to choose, so the button is left out.
    if (choices.size() >= 2) {
      const std::optional<QString> selected = outputs()->selectedId();
      // Starts with the general label and icon, which stay when no choice matches the selected id.
      // The selected output replaces the icon, and a named device the label too; only the speaker
      // marks the button as selected.
      CallUiRow audio = makeRow(QStringLiteral("call-audio"), t(QStringLiteral("app.call.audio")), {}, 0xE1AA);
      for (const AudioOutputChoice& choice : choices) {
        if (choice.id != selected) continue;
        if (isNamedDeviceChoice(choice)) audio.label = choice.label.trimmed();
        audio.icon = choice.type == AudioRoute::speaker     ? 0xE1AB
                     : choice.type == AudioRoute::bluetooth ? 0xE05C
                     : choice.type == AudioRoute::wired     ? 0xE0F1
                                                            : 0xE1AA;
        audio.selected = choice.type == AudioRoute::speaker;
      }
      rows << audio;
    }
    if (c.state == CallState::active || c.state == CallState::held) {
      // A pending request counts before the real state: held false with holdPending true already
      // shows resume, marked busy. press() uses the same expression, so a press asks for the
      // opposite of what the button shows.
      const bool shownHold = c.holdPending.value_or(c.held);
      CallUiRow hold = makeRow(QStringLiteral("call-hold"),
                               text(shownHold ? QStringLiteral("app.phone.resume") : QStringLiteral("app.phone.hold")),
                               {}, shownHold ? 0xE13C : 0xE12E, shownHold);
      hold.busy = c.holdPending.has_value();
      rows << hold;
      rows << makeRow(QStringLiteral("call-add"), t(QStringLiteral("app.call_add.button")), {}, 0xE134);
      rows << makeRow(QStringLiteral("call-more"), text(QStringLiteral("app.call_more.button")), {}, 0xE0B6);
    }
  }
  controls_->setItems(rows);
}

void CallScreenState::rebuildOtherCalls() {
  // Two passes over the calls put the waiting incoming ones above the rest. With no shown call the
  // list is emptied. The ticker also comes here each second, so this must stay cheap and free of
  // side effects.
  QList<CallUiRow> rows;
  if (shown_) {
    for (const CallInfo& c : calls_) {
      if (c.id == shown_->id || c.state != CallState::incoming) continue;
      CallUiRow r = makeRow(QStringLiteral("waiting-") + c.id, callPartyName(c));
      QStringList detail;
      if (nameDiffersFromNumber(c)) detail << recents::formatPhoneNumber(c.remoteNumber);
      detail << text(QStringLiteral("app.call_screen.calling_you"));
      r.detail = detail.join(QStringLiteral(" \u00b7 "));
      r.kind = QStringLiteral("waiting");
      r.value = c.id;
      // The common row type has no field for a longer sentence, so reason carries it, here and in
      // the rows below.
      r.reason = t(QStringLiteral("app.call.waiting"), {{QStringLiteral("caller"), callPartyTooltip(c)}});
      rows << r;
    }
    for (const CallInfo& c : calls_) {
      if (c.id == shown_->id || c.state == CallState::incoming) continue;
      const QString caller = c.remoteName.value_or(recents::formatPhoneNumber(c.remoteNumber));
      CallUiRow r = makeRow(QStringLiteral("other-call-") + c.id, caller);
      r.icon = c.state == CallState::held ? 0xE12E : 0xE133;
      // A call that is not held shows its state. A held one shows its time once heldSince_ knows
      // the start: held at 10:00:00 and read at 10:01:05, formatCallDuration() gets 65. Until the
      // start is known the text names the caller without a time.
      if (c.state != CallState::held)
        r.detail = caller + QStringLiteral(" \u00b7 ") +
                   text(QStringLiteral("app.phone.call_state.") + types::memberName(c.state));
      else if (heldSince_.contains(c.id))
        r.detail = text(QStringLiteral("app.call_screen.on_hold_for"),
                        {{QStringLiteral("caller"), caller},
                         {QStringLiteral("time"), formatCallDuration(heldSince_.value(c.id).secsTo(clock_->now()))}});
      else
        r.detail = t(QStringLiteral("app.call.on_hold_with"), {{QStringLiteral("caller"), caller}});
      r.kind = QStringLiteral("other");
      r.value = c.id;
      r.reason = t(QStringLiteral("app.call.switch_to"), {{QStringLiteral("caller"), caller}});
      rows << r;
    }
  }
  otherCalls_->setItems(rows);
}

void CallScreenState::rebuildSheetRows() {
  // The name in sheet_ picks the branch; a sheet without rows, such as the keypad, and no sheet at
  // all leave the list empty. chooseRow() acts on the kind and value set here, so a new kind needs
  // a branch there too.
  QList<CallUiRow> rows;
  // The sheet acts on the call it was opened for, which may no longer be the shown one. The
  // transfer and more sheets have no rows without it.
  std::optional<CallInfo> call;
  for (const CallInfo& c : calls_)
    if (c.id == sheetCallId_) call = c;
  const QSet<CallFeature> offered = features()->features();
  if (sheet_ == u"transfer" && call) {
    for (const CallInfo& o : calls_) {
      // Only another connected call can take an attended transfer, so calls still ringing or being
      // set up are left out.
      if (o.id == call->id || (o.state != CallState::active && o.state != CallState::held)) continue;
      const QString other = o.remoteName.value_or(recents::formatPhoneNumber(o.remoteNumber));
      CallUiRow r = makeRow(QStringLiteral("transfer-attended-") + o.id,
                            t(QStringLiteral("app.call.transfer.attended"), {{QStringLiteral("other"), other}}));
      // Where attended transfer is not offered the row is still listed, but disabled, and
      // chooseRow() ignores it.
      r.enabled = offered.contains(CallFeature::attendedTransfer);
      r.kind = QStringLiteral("attended");
      r.value = o.id;
      rows << r;
    }
  } else if (sheet_ == u"more" && call) {
    const QSet<CallFeature> f = features()->featuresFor(*call);
    if (f.contains(CallFeature::videoConference)) {
      // The row's value names the state to change to, not the present one: a running conference
      // gives "off", which chooseRow() turns into a request to switch off.
      const bool on = features()->videoConferenceOn(call->id);
      rows << makeRow(on ? QStringLiteral("call-video-conference-off") : QStringLiteral("call-video-conference"),
                      text(on ? QStringLiteral("app.call_more.video_conference_off")
                              : QStringLiteral("app.call_more.video_conference")),
                      {}, on ? 0xE1A6 : 0xE1A5, on, true, false, {}, QStringLiteral("vconf"),
                      QLatin1String(on ? "off" : "on"));
    }
    // Rows of kind "open" replace this sheet with the one named in value; either kind of transfer
    // brings this row in.
    if (f.contains(CallFeature::blindTransfer) || f.contains(CallFeature::attendedTransfer))
      rows << makeRow(QStringLiteral("call-transfer"), t(QStringLiteral("app.call.transfer_label")), {}, 0xE135, false,
                      true, false, {}, QStringLiteral("open"), QStringLiteral("transfer"));
    if (features()->canMove(*call))
      rows << makeRow(QStringLiteral("call-move"), text(QStringLiteral("app.call_more.move")), {}, 0xE163, false, true,
                      false, {}, QStringLiteral("open"), QStringLiteral("move"));
    if (f.contains(CallFeature::record)) {
      const bool on = features()->recordingOn(call->id);
      rows << makeRow(QStringLiteral("call-record"), t(QStringLiteral("app.call.record")), {}, 0xE345, on, true, false,
                      {}, QStringLiteral("record"));
      // Pausing makes sense only during a recording, so its row comes and goes with it.
      if (on) {
        const bool paused = features()->recordingPaused(call->id);
        rows << makeRow(
            QStringLiteral("call-record-pause"),
            t(paused ? QStringLiteral("app.call.resume_recording") : QStringLiteral("app.call.pause_recording")), {},
            paused ? 0xE13C : 0xE12E, paused, true, false, {}, QStringLiteral("recordPause"));
      }
    }
    const std::shared_ptr<captions::CaptionsController> cc = captionsController();
    // The row needs a controller, options that have loaded, and captions available under them.
    // Until the options arrive the row is left out.
    if (cc && cc->options() && captions::captionsAvailable(*cc->options())) {
      const captions::LiveCaptions* lc = cc->captionsOf(call->id);
      const bool running = lc && lc->state().on;
      rows << makeRow(QStringLiteral("call-captions"), text(QStringLiteral("app.captions.button")), {},
                      running ? 0xE3A4 : 0xE5C1, running, true, false, {}, QStringLiteral("captions"));
    }
    if (f.contains(CallFeature::park))
      rows << makeRow(QStringLiteral("call-park"), t(QStringLiteral("app.call.park_label")), {}, 0xE3CB, false, true,
                      false, {}, QStringLiteral("open"), QStringLiteral("park"));
  } else if (sheet_ == u"audio") {
    const QList<AudioOutputChoice> choices = outputs()->choices();
    // The keys are made for the whole list in one call and matched by position, so keys[i] belongs
    // to choices[i].
    const QStringList keys = audioOutputKeys(choices, QStringLiteral("route-"));
    const std::optional<QString> selected = outputs()->selectedId();
    static const QHash<AudioRoute, int> icons = {{AudioRoute::earpiece, 0xE134},
                                                 {AudioRoute::speaker, 0xE1AB},
                                                 {AudioRoute::bluetooth, 0xE05C},
                                                 {AudioRoute::wired, 0xE0F1}};
    for (qsizetype i = 0; i < choices.size(); ++i) {
      const AudioOutputChoice& c = choices[i];
      const QString routeText = t(QStringLiteral("app.call.route.") + audioRouteName(c.type));
      // A named device shows its own name with the route as detail; an unnamed one shows the route
      // as its label and no detail.
      const bool named = isNamedDeviceChoice(c);
      CallUiRow r = makeRow(keys[i], named ? c.label.trimmed() : routeText, named ? routeText : QString(),
                            icons.value(c.type), selected && c.id == *selected);
      r.kind = QStringLiteral("output");
      r.value = c.id;
      rows << r;
    }
  } else if (sheet_ == u"park" || sheet_ == u"unpark") {
    // Parking and unparking share this branch. The direction goes to orbitChoices() with the
    // occupied orbits, and sets the row's kind. The orbit travels as text in value and is turned
    // back into a number by chooseRow().
    const bool parking = sheet_ == u"park";
    for (const OrbitChoice& c : orbitChoices(features()->parkDialPlan(), parking, features()->occupiedOrbits())) {
      CallUiRow r = makeRow(c.key, t(c.textKey, {{QStringLiteral("slot"), c.code}}));
      r.kind = parking ? QStringLiteral("park") : QStringLiteral("unpark");
      r.value = QString::number(c.orbit);
      rows << r;
    }
  } else if (sheet_ == u"add") {
    // The numbers of the present calls go to the pick builders along with the query.
    QStringList busyNumbers;
    for (const CallInfo& c : calls_) busyNumbers << c.remoteNumber;
    // Colleagues are matched against the text as typed, contacts against the debounced text, since
    // only that has been searched for. The typed number itself can come in as a dial pick,
    // recognised by p.dial.
    const QList<AddPick> picks =
        addCallDialPick(addTab_ == u"contacts" ? addCallContactPicks(contactResults_.value(addDebounced_), busyNumbers)
                                               : addCallColleaguePicks(colleagues_, ownUserId_, addQuery_, busyNumbers),
                        addQuery_, busyNumbers);
    // Remembers the picks by number so that chooseRow() can store a pick's own label. The label of
    // a dial row is the "dial" sentence, which would be wrong as a name.
    shownPicks_.clear();
    // Tells which ticked numbers the current picks already contain. With 201 ticked and a query
    // that now finds only 305, 201 is added on top, still ticked, followed by 305. A ticked number
    // that is among the picks keeps its place in the list and appears once.
    QSet<QString> listed;
    for (const AddPick& p : picks) {
      shownPicks_.insert(p.number, p);
      listed.insert(p.number);
    }
    const auto ticked = [&](const QString& number) {
      for (const auto& pick : addSelection_)
        if (pick.first == number) return true;
      return false;
    };
    // What is ticked stays on top while the query or the list changes.
    for (const auto& [number, label] : addSelection_)
      if (!listed.contains(number))
        rows << makeRow(QStringLiteral("add-pick-") + number, label, number, 0, true, true, false, {},
                        QStringLiteral("pick"), number);
    for (const AddPick& p : picks)
      rows << makeRow(
          QStringLiteral("add-pick-") + p.number,
          p.dial ? text(QStringLiteral("app.call_add.dial"), {{QStringLiteral("number"), p.number}}) : p.label,
          p.dial ? QString() : p.number, 0, ticked(p.number), true, false, {}, QStringLiteral("pick"), p.number);
  }
  sheetRows_->setItems(rows);
  QList<CallUiRow> onCall;
  if (sheet_ == u"add") {
    for (const CallInfo& c : calls_)
      if (c.state == CallState::active || c.state == CallState::held) {
        CallUiRow r = makeRow(QStringLiteral("add-on-") + c.id, callPartyName(c));
        r.detail = t(QStringLiteral("app.call_add.remove"), {{QStringLiteral("name"), r.label}});
        r.value = c.id;
        onCall << r;
      }
    // Removing somebody needs at least two connected calls; with just one the list stays empty, as
    // ending it would leave nobody to add to.
    if (onCall.size() < 2) onCall.clear();
  }
  addOnCall_->setItems(onCall);
}

void CallScreenState::answer(bool video) {
  if (!shown_) return;
  // The focus moves before the answer goes out, so this call is the one asked for while the phone
  // state changes.
  container().readNotifier(callFocusProvider).setState(shown_->id);
  platform::detach(container().readNotifier(phoneControllerProvider).answer(shown_->id, video),
                   QStringLiteral("[call ui] answer"));
}

void CallScreenState::decline() {
  if (!shown_) return;
  platform::detach(container().readNotifier(phoneControllerProvider).decline(shown_->id),
                   QStringLiteral("[call ui] decline"));
}

void CallScreenState::hangUp() {
  if (shown_) {
    platform::detach(container().readNotifier(phoneControllerProvider).hangUp(shown_->id),
                     QStringLiteral("[call ui] hang up"));
    return;
  }
  // The pending view: the dial is cancelled and its call hung up when it comes.
  if (std::shared_ptr<recents::DialerInput> input = dialEntry(container())) input->cancelPending();
}

void CallScreenState::press(const QString& controlKey) {
  if (!shown_) return;
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  // A copy, because a request to the phone can lead to a new state, and refresh() then replaces
  // shown_.
  const CallInfo c = *shown_;
  if (controlKey == u"call-mute") {
    // The conditions that disable a button are tested again because handleKey() calls this method
    // without looking at the rows.
    if (isCallLive(c)) platform::detach(phone.setMuted(c.id, !c.muted), QStringLiteral("[call ui] mute"));
  } else if (controlKey == u"call-keypad") {
    if (c.isLive()) openSheet(QStringLiteral("keypad"));
  } else if (controlKey == u"call-hold") {
    platform::detach(phone.setHold(c.id, !c.holdPending.value_or(c.held)), QStringLiteral("[call ui] hold"));
  } else if (controlKey == u"call-add") {
    openSheet(QStringLiteral("add"));
  } else if (controlKey == u"call-more") {
    openSheet(QStringLiteral("more"));
  } else if (controlKey == u"call-audio") {
    openSheet(QStringLiteral("audio"));
  } else if (controlKey == u"call-hangup") {
    hangUp();
  } else if (controlKey == u"call-video") {
    // While a camera change is pending a further press is ignored; hold differs, as a press there
    // reverses the pending request.
    if (c.state == CallState::active && !c.videoPending)
      platform::detach(phone.setVideo(c.id, !c.video), QStringLiteral("[call ui] camera"));
  }
}

void CallScreenState::minimise() {
  // An incoming call cannot be minimised.
  if (!shown_ || shown_->state == CallState::incoming) return;
  // The flag is set before the route changes. The follower reads it when the location changes, and
  // without it the open call would count as not minimised.
  container().readNotifier(callScreenMinimisedProvider).setState(true);
  if (platform::Router* router = platform::Router::of(this)) router->go(QStringLiteral("/home"));
}

void CallScreenState::dismissNotice() {
  // The watch on this provider sees the empty notice, cancels the timer and refreshes, so nothing
  // else needs clearing here.
  container().readNotifier(callNoticeProvider).setStateIfChanged(CallNoticeState());
}

void CallScreenState::otherCallAction(const QString& id, const QString& action) {
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  // Declining concerns that call alone: the focus and the other calls stay as they are.
  if (action == u"decline") {
    platform::detach(phone.decline(id), QStringLiteral("[call ui] decline waiting"));
    return;
  }
  // With A active, B held and C ringing in, "hold-answer" on C holds A and answers C; "end-answer"
  // on C ends A and B and answers C; "switch" to B holds A and resumes B. Other incoming calls are
  // never ended here and go on ringing.
  QList<QString> toHold, toEnd;
  for (const CallInfo& c : calls_) {
    if (c.id == id) continue;
    if (action == u"end-answer" && c.state != CallState::incoming) toEnd << c.id;
    if ((action == u"hold-answer" || action == u"switch") && c.state == CallState::active) toHold << c.id;
  }
  // The focus moves before the first step, so the screen asks for the target while the other calls
  // are still being held or ended.
  container().readNotifier(callFocusProvider).setState(id);
  const bool answering = action == u"hold-answer" || action == u"end-answer";
  bool resume = false;
  for (const CallInfo& c : calls_)
    if (c.id == id && c.state == CallState::held) resume = true;
  // The steps run one after another, so the other calls are out of the way before the target is
  // answered or resumed. If one throws, those after it do not run. Everything is passed as a
  // parameter, since a coroutine keeps its parameters in its frame, while captures would be gone
  // with this local lambda.
  auto steps = [](PhoneController* p, QList<QString> hold, QList<QString> end, QString target, bool answer,
                  bool resumeIt) -> QCoro::Task<void> {
    for (const QString& h : hold) {
      auto holding = p->setHold(h, true);
      co_await std::move(holding);
    }
    for (const QString& e : end) {
      auto ending = p->hangUp(e);
      co_await std::move(ending);
    }
    if (answer) {
      auto answering = p->answer(target);
      co_await std::move(answering);
    } else if (resumeIt) {
      auto resuming = p->setHold(target, false);
      co_await std::move(resuming);
    }
  };
  platform::detach(steps(&phone, toHold, toEnd, id, answering, resume), QStringLiteral("[call ui] switch"));
}

bool CallScreenState::handleKey(const QString& keyText, int key, int modifiers, bool inTextField) {
  // While a sheet is open its own fields get the keys. False tells the caller that the key was not
  // used here.
  if (!shown_ || !sheet_.isEmpty()) return false;
  KeyPress p;
  p.text = keyText.size() == 1 && keyText.front().isPrint() ? keyText : QString();
  p.keypadMultiply = key == Qt::Key_Asterisk && (modifiers & Qt::KeypadModifier);
  // Only one-character names are kept as a label: M stays "M", while a name such as "F5" is
  // dropped. The text above follows a similar rule, so control characters do not pass as typed
  // text.
  const QString label = QKeySequence(key).toString();
  p.label = label.size() == 1 ? label : QString();
  p.control = modifiers & Qt::ControlModifier;
  p.meta = modifiers & Qt::MetaModifier;
  p.alt = modifiers & Qt::AltModifier;
  p.inTextField = inTextField;
  const KeyOutcome out = callScreenKey(p, *shown_, keys_);
  if (!out.handled()) return false;
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  const CallInfo c = *shown_;
  // A tone is looked at before a shortcut. The switch below reads the shortcut without a test,
  // relying on handled() for an outcome that has no tone.
  if (out.dtmf) {
    platform::detach(phone.sendDtmf(c.id, *out.dtmf), QStringLiteral("[call ui] key tone"));
    return true;
  }
  switch (*out.shortcut) {
    case CallShortcut::answer:
      answer(false);
      break;
    case CallShortcut::hangup:
      hangUp();
      break;
    case CallShortcut::mute:
      press(QStringLiteral("call-mute"));
      break;
    case CallShortcut::hold:
      press(QStringLiteral("call-hold"));
      break;
    case CallShortcut::transfer:
      // Even when transfer is not offered and no sheet opens, the key counts as used and is not
      // passed on.
      if (!transferUnavailable()) openSheet(QStringLiteral("transfer"));
      break;
    case CallShortcut::keypad:
      openSheet(QStringLiteral("keypad"));
      break;
    case CallShortcut::video:
      press(QStringLiteral("call-video"));
      break;
  }
  return true;
}

// Tells "not known yet" apart from "known, and none occupied", which is an empty list.
bool CallScreenState::orbitsKnown() const { return features()->occupiedOrbits().has_value(); }

void CallScreenState::openSheet(const QString& name) {
  // The addKeypad sheet can open without a call; the others need one to act on.
  if (!shown_ && name != u"addKeypad") return;
  if (name == u"add") followColleagues();
  // What was typed, ticked or searched in an earlier sheet is dropped before the new one opens.
  // This also covers a sheet that refresh() closed, which does not do this clearing itself.
  dropContactSearches();
  // The occupied orbits are asked for at each opening; the rows built below use what is known so
  // far.
  if (name == u"park" || name == u"unpark") features()->refreshOccupiedOrbits();
  sheet_ = name;
  // The sheet is tied to the call shown at this moment. If another call is shown later, the
  // sheet's actions still go to this one.
  if (shown_) sheetCallId_ = shown_->id;
  transferTarget_.clear();
  sentDigits_.clear();
  addQuery_.clear();
  addSelection_.clear();
  rebuildSheetRows();
  bump();
}

void CallScreenState::followColleagues() {
  if (colleaguesFollowed_) return;
  // Set before the watches start, so a callback that reaches rebuildRoster() does not begin again.
  // It also stays set after a failure, so the directory is not tried a second time.
  colleaguesFollowed_ = true;
  // The directory serves two users: roster names are rebuilt each time, the sheet's rows only
  // while the add sheet is open.
  const auto changed = [this] {
    rebuildRoster();
    if (sheet_ == u"add") rebuildSheetRows();
    bump();
  };
  try {
    watch(contacts::colleagueDirectoryProvider, [this, changed](const contacts::ColleagueDirectoryState& s) {
      colleagues_ = s.entries;
      colleaguesLoading_ = s.loading;
      changed();
    });
    watch(types::meProfileProvider, [this, changed](const std::optional<core::MeProfile>& me) {
      ownUserId_ = me ? me->userId : QString();
      changed();
    });
  } catch (const std::exception& e) {
    // Without a signed-in account there is nobody to list; a typed number still works.
    qWarning().noquote() << "[call ui] no colleague list:" << e.what();
    colleaguesLoading_ = false;
  }
}

void CallScreenState::closeSheet() {
  if (sheet_.isEmpty()) return;
  // The call id, the transfer target and the ticked numbers are left in place. openSheet()
  // replaces or clears them when the next sheet opens.
  sheet_.clear();
  dropContactSearches();
  moveSheet_.reset();
  rebuildSheetRows();
  bump();
}

QString CallScreenState::setTransferTarget(const QString& typed) {
  // The filtered text is returned so that the input field can take it over. If the filter removes
  // a typed character the state may be unchanged and no signal is sent, but the return value still
  // tells the field what to show.
  const QString filtered = dialStringFilter(typed);
  if (filtered != transferTarget_) {
    transferTarget_ = filtered;
    bump();
  }
  return transferTarget_;
}

void CallScreenState::runFeature(QCoro::Task<void> task) {
  // The task is detached, so no caller waits for its result; runWithNotice() is what turns a
  // failure into something the user sees.
  platform::detach(runWithNotice(&container(), std::move(task)), QStringLiteral("[call ui] call feature"));
}

void CallScreenState::transferBlind() {
  // The conditions are tested again here, so a stale button cannot start a transfer without a
  // target or with the feature gone.
  if (sheet_ != u"transfer" || transferTarget_.isEmpty() || !blindAvailable()) return;
  const QString target = transferTarget_;
  const QString id = sheetCallId_;
  closeSheet();
  runFeature(features()->blindTransfer(id, target));
}

void CallScreenState::sendKey(const QString& key, bool longPress) {
  // On the add keypad a key only extends the number being typed; no tone is sent to a call or
  // played.
  if (sheet_ == u"addKeypad") {
    setAddQuery(addQuery_ + key);
    return;
  }
  if (sheet_ != u"keypad") return;
  sentDigits_ += key;
  bump();
  // A long press uses 1000 for both the sent and the played tone. A short press sends without a
  // duration, leaving it to the controller, and plays 120.
  std::optional<int> duration;
  if (longPress) duration = 1000;
  platform::detach(container().readNotifier(phoneControllerProvider).sendDtmf(sheetCallId_, key, duration),
                   QStringLiteral("[call ui] key tone"));
  playKeypadTone(container().read(keypadTonePlayerProvider), container().read(core::keypadTonesProvider), key,
                 longPress ? 1000 : 120);
}

void CallScreenState::chooseRow(const QString& key) {
  // The row is copied out because the steps below rebuild the list it comes from. Disabled rows
  // and keys no longer in the list are ignored.
  CallUiRow row;
  bool found = false;
  for (const CallUiRow& r : sheetRows_->items())
    if (r.key == key) {
      row = r;
      found = true;
    }
  if (!found || !row.enabled) return;
  const QString id = sheetCallId_;
  if (row.kind == u"pick") {
    // Toggles by comparing sizes. With 201 ticked, choosing 201 removes it, the size changes and
    // nothing is added; choosing 305 removes nothing, so 305 is appended. The sheet stays open for
    // further picks.
    const qsizetype before = addSelection_.size();
    addSelection_.removeIf([&](const auto& p) { return p.first == row.value; });
    if (addSelection_.size() == before)
      addSelection_.append({row.value, shownPicks_.value(row.value, AddPick{row.label, row.value}).label});
    rebuildSheetRows();
    bump();
    return;
  }
  if (row.kind == u"open") {
    openSheet(row.value);
    if (row.value == u"move") {
      // The move sheet needs an object of its own, made after openSheet() for the call remembered
      // above. If none can be made, the sheet closes again.
      moveSheet_.reset(features()->makeMoveSheet(id));
      if (!moveSheet_) closeSheet();
      bump();
    }
    return;
  }
  // From here on each row starts a request. The sheet closes first, and the call id and row were
  // copied before, so a failure appears as the notice on the call screen itself.
  closeSheet();
  if (row.kind == u"record") {
    runFeature(features()->toggleRecording(id));
    return;
  }
  if (row.kind == u"recordPause") {
    runFeature(features()->toggleRecordingPause(id));
    return;
  }
  if (row.kind == u"vconf") {
    runFeature(switchVideoConference(&container(), features(), id, row.value == u"on"));
    return;
  }
  if (row.kind == u"captions") {
    // The call is looked up again, as it may have ended since the sheet opened; then nothing is
    // toggled. The captions get the app's language, or the system locale's name when none is set.
    std::optional<CallInfo> call;
    for (const CallInfo& c : calls_)
      if (c.id == id) call = c;
    const std::shared_ptr<captions::CaptionsController> cc = captionsController();
    if (cc && call)
      platform::detach(cc->toggle(*call, core::currentLocaleTag().value_or(QLocale().name())),
                       QStringLiteral("[call ui] captions"));
    return;
  }
  if (row.kind == u"attended") {
    runFeature(features()->attendedTransfer(id, row.value));
  } else if (row.kind == u"output") {
    // A failed selection is rethrown as routeFailed, so runWithNotice() shows the notice about the
    // audio output and not the general one. The source and the choice are parameters for the same
    // reason as in otherCallAction(): the frame has to own them.
    auto selecting = [](std::shared_ptr<AudioOutputSource> source, QString choice) -> QCoro::Task<void> {
      try {
        auto running = source->select(choice);
        co_await std::move(running);
      } catch (const std::exception&) {
        throw CallFeatureFailure(InCallNotice::routeFailed);
      }
    };
    runFeature(selecting(outputs(), row.value));
  } else if (row.kind == u"park") {
    runFeature(parkAndShow(&container(), features(), id, row.value.toInt()));
  } else if (row.kind == u"unpark") {
    runFeature(features()->unparkOrbit(row.value.toInt()));
  }
}

void CallScreenState::setAddQuery(const QString& typed) {
  // Setting the same text again must not restart the wait for the contact search.
  if (typed == addQuery_) return;
  addQuery_ = typed;
  // Colleagues filter at once; the phone books are asked 300 ms after the last change.
  if (sheet_ == u"add")
    armOnce(QStringLiteral("addDebounce"), 300ms, [this] {
      // refresh() can close the sheet without cancelling this timer, so the sheet is tested again
      // when the time is up.
      if (sheet_ != u"add") return;
      // The debounced text is trimmed, so a trailing space alone leads to no new search. Typing
      // "fro" and then "front" within 300 ms searches once, for "front".
      addDebounced_ = addQuery_.trimmed();
      if (addTab_ == u"contacts") searchContacts();
      rebuildSheetRows();
      bump();
    });
  rebuildSheetRows();
  bump();
}

void CallScreenState::setAddTab(const QString& tab) {
  // Unknown tab names and the current tab are ignored, as is any change while another sheet is
  // open.
  if (sheet_ != u"add" || (tab != u"colleagues" && tab != u"contacts") || tab == addTab_) return;
  addTab_ = tab;
  if (addTab_ == u"contacts") searchContacts();
  rebuildSheetRows();
  bump();
}

bool CallScreenState::addLoading() const {
  // The contacts count as loading until there is a result for the debounced query. A failed search
  // stores an empty list, so the loading state ends in that case too.
  if (addTab_ == u"contacts") return !contactResults_.contains(addDebounced_);
  return colleaguesLoading_;
}

void CallScreenState::searchContacts() {
  const QString query = addDebounced_;
  // There is one subscription for each query while the sheet is open. Going back to an earlier
  // query finds it here, and its stored result is used.
  if (contactSearches_.count(query)) return;
  try {
    contactSearches_[query] = container().listen(
        addCallContactSearchProvider(query),
        [this, query](const platform::AsyncValue<QList<AddContact>>& v) {
          if (v.isLoading()) return;
          // The result is stored under the query it belongs to, so a late answer to an older query
          // does not replace the rows of the present one. An error becomes an empty list.
          contactResults_.insert(query, v.isData() ? v.value() : QList<AddContact>{});
          if (sheet_ != u"add") return;
          rebuildSheetRows();
          bump();
        },
        platform::ListenOptions{true});
  } catch (const std::exception& e) {
    qInfo().noquote() << "[call ui] no contact search:" << e.what();
    contactResults_.insert(query, {});
  }
}

void CallScreenState::dropContactSearches() {
  // Dropping the subscriptions first keeps their callbacks from filling contactResults_ again
  // after it is cleared.
  contactSearches_.clear();
  contactResults_.clear();
  addTab_ = QStringLiteral("colleagues");
  addDebounced_.clear();
  cancelTimer(QStringLiteral("addDebounce"));
}

void CallScreenState::addSelectedCalls() {
  if (sheet_ == u"addKeypad") {
    // Spaces typed or pasted into the number are taken out before dialling: "555 01 23" becomes
    // "5550123". A number of spaces alone counts as empty and does nothing.
    const QString number = QString(addQuery_).remove(QRegularExpression(QStringLiteral("\\s")));
    if (number.isEmpty() || !lineReady_) return;
    closeSheet();
    // Without this the focus would stay on the present call; null lets chooseShownCall() decide
    // again when the new one appears.
    container().readNotifier(callFocusProvider).setState(std::nullopt);
    container().readNotifier(callNoticeProvider).setStateIfChanged(CallNoticeState());
    runFeature(features()->startAnotherCall(number));
    return;
  }
  if (sheet_ != u"add" || addSelection_.isEmpty() || !lineReady_) return;
  QList<QPair<QString, QString>> pairs;
  // The selection holds number then label, while addParticipants() gets label then number: {"201",
  // "Front Desk"} becomes {"Front Desk", "201"}.
  for (const auto& [number, label] : addSelection_) pairs.append({label, number});
  closeSheet();
  runFeature(features()->addParticipants(pairs));
}

void CallScreenState::endAddSheetCall(const QString& callId) {
  if (sheet_ != u"add") return;
  // The sheet stays open; its list of connected calls follows with the next phone state.
  platform::detach(container().readNotifier(phoneControllerProvider).hangUp(callId),
                   QStringLiteral("[call ui] end from the add sheet"));
}

QVariantMap CallScreenState::keypadSizes(double width, double windowHeight) const {
  // A width of 0 or less, as before the first layout, is passed on as unknown.
  const KeypadSizes k = ui::keypadSizes(width > 0 ? std::optional<double>(width) : std::nullopt, windowHeight);
  return {{QStringLiteral("key"), k.key}, {QStringLiteral("sideGap"), k.sideGap}, {QStringLiteral("rowGap"), k.rowGap}};
}

// --- the call host's routing

CallRouteFollower::CallRouteFollower(QObject* parent) : ViewModel(parent) {}

void CallRouteFollower::start() {
  // A second start would add every watch and connection again, and each ended call would then be
  // told twice.
  if (started_) return;
  started_ = true;
  watch(phoneControllerProvider, [this](const PhoneState& s) { follow(s); });
  watch(callScreenMinimisedProvider, [this](bool) { apply(); });
  // Camera prompts and looked-up names change only what the card shows, not the route, so the
  // signal is enough for both.
  watch(cameraPromptsProvider, [this](const CameraPrompts&) { emit changed(); });
  watch(shownCallersProvider, [this](const QHash<QString, ShownCaller>&) { emit changed(); });
  if (std::shared_ptr<recents::DialerInput> input = dialEntry(container()))
    connect(input.get(), &recents::DialerInput::changed, this, [this] {
      // A failed dial is told and cleared first; apply() then chooses the route without it.
      checkStart();
      apply();
    });
  if (platform::Router* router = platform::Router::of(this))
    connect(router, &platform::Router::locationChanged, this, &CallRouteFollower::apply);
  apply();
}

bool CallRouteFollower::minimised() const {
  return const_cast<CallRouteFollower*>(this)->container().read(callScreenMinimisedProvider);
}

QString CallRouteFollower::ongoingText() const {
  auto& c = const_cast<CallRouteFollower*>(this)->container();
  const QList<CallInfo> calls = c.read(phoneControllerProvider).calls;
  if (!minimised() || calls.isEmpty()) return {};
  const std::optional<CallInfo> shown = chooseShownCall(calls, c.read(callFocusProvider));
  return CallUiTexts(appCatalogue())
      .text(QStringLiteral("app.call.ongoing_overlay"), {{QStringLiteral("caller"), callPartyName(*shown)}});
}

std::optional<CallInfo> CallRouteFollower::overlayCall() const {
  auto& c = const_cast<CallRouteFollower*>(this)->container();
  // The one test for whether the card has a call: the other overlay getters and hangUpShown() all
  // start from this method. It needs a minimised screen and a chosen call that is being set up or
  // active; a held, incoming or ended one gives no card.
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

QString CallRouteFollower::overlayName() const {
  const std::optional<CallInfo> c = overlayCall();
  if (!c) return {};
  const QString found =
      const_cast<CallRouteFollower*>(this)->container().read(shownCallersProvider).value(c->id).identity.title;
  // The looked-up title comes first, then the name from the call, then the formatted number, so
  // the card still has text for a caller without a name.
  if (!found.isEmpty()) return found;
  const QString name = callPartyName(*c);
  return name.isEmpty() ? recents::formatPhoneNumber(c->remoteNumber) : name;
}

QString CallRouteFollower::overlayAvatarName() const {
  const std::optional<CallInfo> c = overlayCall();
  if (!c) return {};
  const QString name = overlayName();
  // A name that is only the number gives no avatar name, as on the call screen.
  return name == recents::formatPhoneNumber(c->remoteNumber) ? QString() : name;
}

QString CallRouteFollower::overlayPicture() const {
  const std::optional<CallInfo> c = overlayCall();
  if (!c) return {};
  return const_cast<CallRouteFollower*>(this)->container().read(shownCallersProvider).value(c->id).picture;
}

QString CallRouteFollower::overlayTimer() const {
  const std::optional<CallInfo> c = overlayCall();
  if (!c || !c->connectedAt) return {};
  return formatCallDuration(c->connectedAt->secsTo(platform::systemClock().now()));
}

QString CallRouteFollower::overlayVideoBadge() const {
  const std::optional<CallInfo> c = overlayCall();
  if (!c) return {};
  const CameraPrompts prompts = const_cast<CallRouteFollower*>(this)->container().read(cameraPromptsProvider);
  return cameraPromptText(prompts, c->id,
                          [](const QString& key, const QVariantMap& args) { return appText(key, args); });
}

QString CallRouteFollower::hangUpLabel() const { return appText(QStringLiteral("app.call.hangup")); }

void CallRouteFollower::hangUpShown() {
  const std::optional<CallInfo> c = overlayCall();
  if (!c) return;
  platform::detach(container().readNotifier(phoneControllerProvider).hangUp(c->id),
                   QStringLiteral("[call ui] hang up from the card"));
}

// The catalogue's text, else the call screens' built-in English one.
static QString promptText(const QString& key, const QVariantMap& args = {}) {
  return CallUiTexts(appCatalogue()).text(key, args);
}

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
  // An invalid code leaves the prompt open for another try.
  if (!ui::isAccountCode(trimmed)) return;
  // Takes the number and clears the prompt in one step, before dialling, so a second submit finds
  // no prompt and does not dial again.
  const QString number = std::exchange(codePrompt_, std::nullopt)->number;
  emit changed();
  platform::detach(container().readNotifier(phoneControllerProvider).dial(number, false, trimmed),
                   QStringLiteral("[call ui] dial with an account code"));
}

// The ui:: prefix is needed here and in the next method: the member of the same name hides the
// free function.
bool CallRouteFollower::accountCodeMasked() const { return codePrompt_ && ui::accountCodeMasked(codePrompt_->kind); }
bool CallRouteFollower::isAccountCode(const QString& text) const { return ui::isAccountCode(text.trimmed()); }

void CallRouteFollower::cancelAccountCode() {
  if (!codePrompt_) return;
  codePrompt_.reset();
  emit changed();
}

// The watch set up in start() sees the change and runs apply(), which chooses the route.
void CallRouteFollower::restore() { container().readNotifier(callScreenMinimisedProvider).setStateIfChanged(false); }

void CallRouteFollower::follow(const PhoneState& s) {
  auto& prompts = container().readNotifier(cameraPromptsProvider);
  // Each provider below is written only when its value differs, so phone states that change
  // nothing there do not wake its watchers.
  const CameraPrompts nextPrompts = nextCameraPrompts(prompts.state(), s.calls);
  if (nextPrompts != prompts.state()) prompts.setState(nextPrompts);
  auto& held = container().readNotifier(heldSinceProvider);
  const HeldSince next = nextHeldSince(held.state(), s.calls, platform::systemClock().now());
  if (next != held.state()) held.setState(next);
  // A new incoming call, or the end of every call, brings the call screen back.
  bool incoming = false;
  // Both tests look for a change against the previous state. Going from one call to none brings
  // the screen back, but staying at none does not. A call that starts ringing in does so once, so
  // the states that follow while it rings do not undo a later change of the flag.
  for (const CallInfo& c : s.calls) incoming = incoming || c.state == CallState::incoming;
  if ((s.calls.isEmpty() && lastCount_ > 0) || (incoming && !hadIncoming_))
    container().readNotifier(callScreenMinimisedProvider).setStateIfChanged(false);
  lastCount_ = static_cast<int>(s.calls.size());
  hadIncoming_ = incoming;
  // Kept for checkStart(), which uses it to say why a dial failed.
  error_ = s.error;
  // The minimised call's card names its party as the call screen does.
  ShownCallers& callers = container().readNotifier(shownCallersProvider);
  callers.keepOnly(s.calls);
  if (const std::optional<CallInfo> shown = chooseShownCall(s.calls, container().read(callFocusProvider)))
    callers.lookUp(*shown);
  // What was there before this follower started is not told again.
  if (seen_ && s.lastEndedCall && !(lastEnded_ && *lastEnded_ == *s.lastEndedCall) &&
      endWorthTelling(*s.lastEndedCall) && !addedCallEndedQuietly(s)) {
    // Reached once for each ended call: lastEnded_ still holds the one from the previous state, so
    // later states that carry the same call stay silent. A reject reason with its own text goes
    // before the general end reason.
    const CallInfo& ended = *s.lastEndedCall;
    const QString key = rejectReasonTextKey(ended.rejectReason).value_or(endedCallTextKey(ended.endReason));
    emit toast(QStringLiteral("call-ended-notice"),
               promptText(key, {{QStringLiteral("caller"), ended.remoteName.value_or(ended.remoteNumber)}}));
  }
  // Tested apart from the toast above, so the prompt does not depend on whether the end was worth
  // telling. The ended call's number is kept, because submitAccountCode() dials it again with the
  // code.
  if (seen_ && s.lastEndedCall && !(lastEnded_ && *lastEnded_ == *s.lastEndedCall) &&
      s.lastEndedCall->direction == CallDirection::outgoing) {
    if (const auto kind = ui::accountCodeKind(s.lastEndedCall->rejectReason))
      codePrompt_ = CodePrompt{*kind, s.lastEndedCall->remoteNumber};
  }
  // An error that stays the same over several states is told once. If it goes away and returns it
  // is told again, since lastError_ also records the states without one. An error without a toast
  // key is not told.
  if (seen_ && s.error && s.error != lastError_) {
    const QString name = types::memberName(*s.error);
    const QString key = actionErrorToastKey(name);
    if (!key.isEmpty()) emit toast(key, appText(actionErrorTextKey(name)));
  }
  // These are stored after all the comparisons above; storing them earlier would make each ended
  // call look already told. The first state only fills them, as seen_ is still false then.
  lastEnded_ = s.lastEndedCall;
  lastError_ = s.error;
  seen_ = true;
  // The shown video call for a host's own call window (the desktop has none to update).
  const std::optional<CallInfo> windowCall = callWindowCall(s.calls, container().read(callFocusProvider));
  window_.frame(windowCall ? std::optional<CallWindowState>(
                                 callWindowStateFor(*windowCall, {}, [](const QString& key) { return appText(key); }))
                           : std::nullopt);
  // Comes last, so the route is chosen with the minimised flag as set above.
  apply();
}

// A call dialled to add someone to a call that goes on: the call screen's notice says why that
// person did not join, so the ended call is not told again.
bool CallRouteFollower::addedCallEndedQuietly(const PhoneState& s) {
  // The caller must have tested that lastEndedCall is set; the order of its conditions sees to
  // that.
  const CallInfo& ended = *s.lastEndedCall;
  // A reject reason with its own text is told even for an added call.
  if (rejectReasonTextKey(ended.rejectReason)) return false;
  // The end is kept quiet only while another call is live. If none is, the toast has to tell it.
  const bool othersLive =
      std::any_of(s.calls.begin(), s.calls.end(), [&](const CallInfo& c) { return c.id != ended.id && isCallLive(c); });
  if (!othersLive) return false;
  const std::shared_ptr<ParticipantCalls> added = container().read(participantCallsProvider);
  return added && added->claims(ended);
}

void CallRouteFollower::checkStart() {
  std::shared_ptr<recents::DialerInput> input = dialEntry(container());
  if (!input || !input->pending() || !input->pending()->failed) return;
  // The phone's last error gives the reason; without an error, or without a text for it, the
  // general failure is told.
  const QString key =
      error_ ? actionErrorTextKey(types::memberName(*error_)) : QStringLiteral("app.phone.ended.failed");
  emit toast(QStringLiteral("call-start-failed"),
             appText(key.isEmpty() ? QStringLiteral("app.phone.ended.failed") : key));
  // Clearing the dial keeps the next change of the entry from telling the same failure again.
  input->clearPending();
}

void CallRouteFollower::apply() {
  emit changed();
  // The card's call time runs while the card shows.
  if (overlayShown() && !ticker_.isActive())
    ticker_ = platform::systemTimers().periodic(std::chrono::milliseconds(1000), [this] { emit ticked(); });
  else if (!overlayShown())
    ticker_.cancel();
  // Without a router the card and its ticker are already up to date, and only the navigation is
  // skipped.
  platform::Router* router = platform::Router::of(this);
  if (!router) return;
  auto& c = container();
  const bool hasCalls = !c.read(phoneControllerProvider).calls.isEmpty();
  bool startPending = false;
  if (std::shared_ptr<recents::DialerInput> input = dialEntry(c)) {
    const auto& p = input->pending();
    // The same rule as for the call screen's pending view: a cancelled or failed dial is no reason
    // to show the screen.
    startPending = p && !p->cancelled && !p->failed;
  }
  // An empty result means staying where we are. The target is copied into the queued call, and the
  // router is its context object, so Qt drops the call if the router is destroyed before the event
  // loop gets to it.
  const std::optional<QString> route =
      callRouteFor(hasCalls, router->location(), c.read(callScreenMinimisedProvider), startPending);
  // Never from inside the router's own signal: the move waits for the event loop.
  if (route)
    QMetaObject::invokeMethod(
        router, [router, target = *route] { router->go(target); }, Qt::QueuedConnection);
}

}  // namespace tarn::call::ui

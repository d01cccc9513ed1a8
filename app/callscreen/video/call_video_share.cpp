/*
 * Starts and stops the screen share of one call and feeds the button, badge and chooser in QML. A
 * press goes through toggleScreenShare to runScreenShare, which stops a running share or takes a
 * road: on X11 it fills the chooser and waits on picker_ until confirmSource or closePicker
 * settles it, and with the portal it hands over to shareThroughPortal. Both roads meet in
 * startSharing. sharingBusy_ turns further presses away while the portal prompts or a share
 * starts. The coroutines test an alive guard after a wait, before touching members again, because
 * the views may go meanwhile.
 */
#include "app/callscreen/video/call_video_share.h"

#include "app/call/features/call_video_actions.h"
#include "app/call/phone/phone_controller.h"
#include "app/callscreen/video/call_video_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/portal/screen_cast.h"

#include <QtDBus/QDBusConnection>

#include <algorithm>
#include <exception>

namespace tarn::call::video {

CallVideoShare::CallVideoShare(CallVideoState& video)
    : QObject(&video),
      video_(video),
      pickerRows_(
          [](const ScreenSourceRow& r) { return r.key; },
          {platform::listRole("rowKey", &ScreenSourceRow::key), platform::listRole("name", &ScreenSourceRow::name),
           platform::listRole("isWindow", &ScreenSourceRow::window),
           platform::listRole("selected", &ScreenSourceRow::selected)}) {}

// A running share keeps the button available even when video is no longer offered, so it can still
// be stopped. The test for a call must come first, because videoOffered() dereferences it.
bool CallVideoShare::canShare() const {
  const std::optional<CallInfo>& call = video_.call();
  if (!call || call->state != CallState::active) return false;
  return call->screenSharing || video_.videoOffered();
}

QString CallVideoShare::shareLabel() const {
  const std::optional<CallInfo>& call = video_.call();
  return video_.text(call && call->screenSharing ? QStringLiteral("app.call.video.stop_sharing")
                                                 : QStringLiteral("app.call.video.share_screen"));
}

QString CallVideoShare::badge() const {
  const std::optional<CallInfo>& call = video_.call();
  if (!call || !(call->screenSharing || call->remoteScreenSharing)) return {};
  // A missing name and an empty one both fall back to the number. When both sides share, the
  // user's own share decides the text.
  const QString name = call->remoteName.value_or(QString()).isEmpty() ? call->remoteNumber : *call->remoteName;
  return video_.text(call->screenSharing ? QStringLiteral("app.call.video.sharing_you")
                                         : QStringLiteral("app.call.video.sharing_remote"),
                     {{QStringLiteral("name"), name}});
}

// Tabs make sense when both kinds are listed: a display and two windows give true, a display alone
// gives false.
bool CallVideoShare::pickerTabs() const {
  const bool screens = std::any_of(sources_.begin(), sources_.end(), [](const auto& s) { return !s.window; });
  const bool windows = std::any_of(sources_.begin(), sources_.end(), [](const auto& s) { return s.window; });
  return screens && windows;
}

void CallVideoShare::toggleScreenShare() {
  if (!video_.call() || sharingBusy_) return;
  platform::detach(runScreenShare(), QStringLiteral("[call video] screen share"));
}

QCoro::Task<void> CallVideoShare::runScreenShare() {
  // Repeated from toggleScreenShare because this coroutine is public and can be started without
  // it.
  if (!video_.call() || sharingBusy_) co_return;
  const platform::AliveGuard alive = video_.aliveGuard();
  PhoneController& phone = video_.container().readNotifier(phoneControllerProvider);
  // The id is copied before the first wait, since a refresh of the state replaces the call that
  // call() refers to.
  const QString id = video_.call()->id;
  if (video_.call()->screenSharing) {
    auto stopping = phone.actions().setScreenShare(id, false);
    co_await std::move(stopping);
    co_return;
  }
  const ScreenShareRoad road = screenShareRoad();
  if (road == ScreenShareRoad::none) {
    qInfo("[call video] screen sharing needs an X11 display or the desktop portal's screen casting");
    emit video_.notice(QStringLiteral("call-share-unavailable"),
                       video_.text(QStringLiteral("app.call.video.share_no_portal")));
    co_return;
  }
  if (road == ScreenShareRoad::portal) {
    auto sharing = shareThroughPortal();
    co_await std::move(sharing);
    co_return;
  }
  sources_ = screenShareSources(road);
  std::optional<QString> sourceId;
  if (!sources_.isEmpty()) {
    chosen_.clear();
    // Opens on the windows when no whole screen is listed; otherwise the screens come first.
    pickerWindows_ = std::none_of(sources_.begin(), sources_.end(), [](const auto& s) { return !s.window; });
    picker_.emplace();
    showPickerWindows(pickerWindows_);
    emit pickerChanged();
    auto choosing = picker_->task();
    // Suspends until settlePicker resolves the promise. An empty choice means the chooser was
    // closed, and the action ends before permission is asked for.
    const std::optional<QString> choice = co_await std::move(choosing);
    if (!alive || !choice) co_return;
    // The whole display becomes an empty source id here, while a window's id passes through
    // unchanged.
    sourceId = engineSourceId(*choice);
  }
  auto asking = mediaPermissionGranted(MediaPermission::screenCapture);
  const bool granted = co_await std::move(asking);
  if (!alive || !granted) co_return;
  auto starting = startSharing(id, sourceId);
  co_await std::move(starting);
}

// The portal's prompt chooses the source; the capture holds the portal's session while it runs.
QCoro::Task<void> CallVideoShare::shareThroughPortal() {
  const platform::AliveGuard alive = video_.aliveGuard();
  PhoneController& phone = video_.container().readNotifier(phoneControllerProvider);
  const QString id = video_.call()->id;
  auto asking = mediaPermissionGranted(MediaPermission::screenCapture);
  const bool granted = co_await std::move(asking);
  if (!alive || !granted) co_return;
  // Set before the portal's prompt opens, so a press during the prompt is ignored. Each way out
  // with the views alive has to clear it: the branch below when no cast started, startSharing
  // otherwise.
  sharingBusy_ = true;
  auto prompting = platform::portal::startScreenCast(QDBusConnection::sessionBus());
  const platform::portal::CastStart cast = co_await std::move(prompting);
  if (!alive) co_return;
  if (cast.outcome != platform::portal::CastOutcome::started) {
    sharingBusy_ = false;
    // Cancelling is the user's own decision and gets a notice; other outcomes are logged and
    // marked as a failed share.
    if (cast.outcome == platform::portal::CastOutcome::cancelled) {
      emit video_.notice(QStringLiteral("call-share-cancelled"),
                         video_.text(QStringLiteral("app.call.video.share_cancelled")));
    } else {
      qWarning().noquote() << "[call video] the desktop portal did not cast the screen:" << cast.error;
      phone.actions().markScreenShareFailed();
    }
    co_return;
  }
  // Stopped from the desktop (its indicator, or the portal closing the session): the share ends.
  connect(cast.cast.get(), &platform::portal::ScreenCast::ended, this, [this, id] {
    // The call is read again when the signal comes, because by then the views may show another
    // call or the share may already be stopped. Only a share still running in the same call is
    // ended.
    const std::optional<CallInfo>& call = video_.call();
    if (call && call->id == id && call->screenSharing)
      platform::detach(video_.container().readNotifier(phoneControllerProvider).actions().setScreenShare(id, false),
                       QStringLiteral("[call video] screen share ended by the desktop"));
  });
  auto starting = startSharing(id, cast.cast->sourceId());
  co_await std::move(starting);
}

// Busy while the share starts, so a second press does not start another.
QCoro::Task<void> CallVideoShare::startSharing(QString id, std::optional<QString> sourceId) {
  const platform::AliveGuard alive = video_.aliveGuard();
  sharingBusy_ = true;
  auto starting = video_.container().readNotifier(phoneControllerProvider).actions().setScreenShare(id, true, sourceId);
  // outcomeOf turns an exception into a value, so the busy flag is cleared before the failure is
  // rethrown to the awaiting coroutine. Without that, a failed start would leave the button
  // blocked.
  QCoro::Task<platform::Outcome<void>> sharing = platform::outcomeOf(std::move(starting));
  const platform::Outcome<void> shared = co_await std::move(sharing);
  if (alive) sharingBusy_ = false;
  if (!shared) std::rethrow_exception(shared.failure());
}

void CallVideoShare::settlePicker(std::optional<QString> choice) {
  if (!picker_) return;
  // The promise is moved out and picker_ emptied before resolving, so the resumed coroutine finds
  // the chooser closed and a repeated call returns at the check above.
  auto p = std::move(*picker_);
  picker_.reset();
  // While CallVideoState is being destroyed the guard is already ended, so nothing is emitted, yet
  // the waiting coroutine still gets its answer.
  if (video_.aliveGuard()) emit pickerChanged();
  p.resolve(std::move(choice));
}

// Rebuilds the rows from sources_ for one tab. The choice is kept in chosen_, not in the rows, so
// it survives switching tabs and is marked again when its tab returns.
void CallVideoShare::showPickerWindows(bool windows) {
  pickerWindows_ = windows;
  QList<ScreenSourceRow> rows;
  for (const ScreenShareSource& s : sources_)
    if (s.window == windows) rows << ScreenSourceRow{s.id, s.name, s.window, s.id == chosen_};
  pickerRows_.setItems(rows);
  emit pickerChanged();
}

void CallVideoShare::selectSource(const QString& id) {
  if (!picker_) return;
  chosen_ = id;
  // Rebuilding the current tab moves the selected mark to the new row and lets QML read
  // pickerCanConfirm again.
  showPickerWindows(pickerWindows_);
}

void CallVideoShare::confirmSource() {
  if (chosen_.isEmpty()) return;
  settlePicker(chosen_);
}

void CallVideoShare::closePicker() { settlePicker(std::nullopt); }

}  // namespace tarn::call::video

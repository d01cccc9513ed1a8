/*
 * Holds what one call's video views draw and keeps it in step with the phone state, the engine's
 * roster and the arriving frames. Setting the call id queues follow(), which subscribes to the
 * providers; their changes lead to refresh(), rebuild() or a plain changed(). refresh() reads the
 * call, roster and media session anew, then updates the grid and the frame watches, and ends in
 * rebuild(), which emits changed(). The parts read this object back through a reference and redraw
 * on its signals.
 */
#include "app/callscreen/video/call_video_state.h"

#include "app/call/engine/multi_line_sip_engine.h"
#include "app/call/features/call_video_actions.h"
#include "app/call/phone/phone_controller.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/callscreen/camera_prompts.h"
#include "app/callscreen/video/preview_corners.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/media/video_frame_source.h"
#include "app/registry/shell_services.h"

#include <algorithm>

namespace tarn::call::video {

namespace pm = platform::media;

CallVideoState::CallVideoState(QObject* parent)
    : platform::ViewModel(parent),
      grid_(new CallVideoGrid(*this)),
      remote_(new CallVideoRemote(*this)),
      camera_(new CallVideoCamera(*this)),
      share_(new CallVideoShare(*this)),
      preview_(new CallVideoPreview(*this)) {
  // The camera's and the share's controls read the call and the roster; the far end and the
  // preview also their frames and whether the view is fullscreen.
  connect(this, &CallVideoState::changed, camera_, &CallVideoCamera::redraw);
  connect(this, &CallVideoState::changed, share_, &CallVideoShare::redraw);
  for (auto signal : {&CallVideoState::changed, &CallVideoState::framesChanged, &CallVideoState::inputChanged}) {
    connect(this, signal, remote_, &CallVideoRemote::redraw);
    connect(this, signal, preview_, &CallVideoPreview::redraw);
  }
  // Inside the app the shell's catalogue answers; a test installs its own.
  if (shell::shellServices())
    ui::installAppText([](const QString& key, const QVariantMap& args) {
      // Looked up at each call instead of captured, so a text asked for after the shell's services
      // are gone yields its key and not a dangling pointer.
      const shell::ShellServices* app = shell::shellServices();
      return app ? app->text(key, 0, args) : key;
    });
}

// The order matters: ending the lifetime first makes a screen share waiting on the chooser see
// dead views when closePicker resumes it, so it returns without going on to permission or start.
CallVideoState::~CallVideoState() {
  alive_.end();
  share_->closePicker();
}

// A pinned tile and the open fullscreen view belong to the previous call, so both are dropped
// before the new one is followed.
void CallVideoState::setCallId(const QString& id) {
  if (id == callId_) return;
  callId_ = id;
  grid_->unpin();
  fullscreenOpen_ = false;
  emit inputChanged();
  follow();
}

void CallVideoState::setFullscreen(bool on) {
  if (on == fullscreen_) return;
  fullscreen_ = on;
  emit inputChanged();
  rebuild();
}

void CallVideoState::setAreaWidth(double w) {
  if (w == areaW_) return;
  areaW_ = w;
  emit inputChanged();
  rebuild();
}

void CallVideoState::setAreaHeight(double h) {
  if (h == areaH_) return;
  areaH_ = h;
  emit inputChanged();
  rebuild();
}

// QML sets the inputs one by one: the watches start once, after all of them are in.
void CallVideoState::follow() {
  // Several id changes in one turn of the event loop queue a single start, which reads the callId_
  // in force when it runs.
  if (followQueued_) return;
  followQueued_ = true;
  const platform::AliveGuard alive = alive_.guard();
  QMetaObject::invokeMethod(
      this,
      [this, alive] {
        if (!alive) return;
        followQueued_ = false;
        platform::ProviderContainer& c = container();
        // Assigning replaces the subscription of an earlier call, so following again does not pile
        // up listeners.
        phoneWatch_ = c.listen(phoneControllerProvider, [this](const PhoneState&) { refresh(); });
        cornerWatch_ = c.listen(previewCornerProvider, [this](const PreviewCorners&) { rebuild(); });
        featuresWatch_ = c.listen(videoContextProvider, [this](const VideoContext& v) {
          conferenceCalls_ = v.conferenceCalls;
          colleagues_ = v.colleagues;
          emit changed();
        });
        // The listener above delivers later changes; the values in force now are read here, before
        // refresh() rebuilds with them.
        conferenceCalls_ = c.read(videoContextProvider).conferenceCalls;
        colleagues_ = c.read(videoContextProvider).colleagues;
        adjustWatch_ = c.listen(rosterAdjustProvider, [this](const RosterAdjust&) { refresh(); });
        promptWatch_ = c.listen(cameraPromptsProvider, [this](const CameraPrompts&) { refresh(); });
        refresh();
      },
      Qt::QueuedConnection);
}

void CallVideoState::refresh() {
  platform::ProviderContainer& c = container();
  camera_->refresh();
  const PhoneState& phone = c.read(phoneControllerProvider);
  // Cleared first, so a call that has left the phone's list leaves call_ empty and hasVideo()
  // false.
  call_.reset();
  for (const CallInfo& info : phone.calls)
    if (info.id == callId_) call_ = info;
  PhoneController& controller = c.readNotifier(phoneControllerProvider);
  QObject* session = nullptr;
  roster_ = {};
  if (call_ && controller.lines()) {
    // A failed lookup of the line is an expected case: it is noted, and the refresh goes on with
    // whatever was read before the exception.
    try {
      WebRtcSipEngine& line = controller.lines()->engineFor(callId_);
      roster_ = line.video().roster(callId_);
      session = line.mediaSession(callId_);
    } catch (const std::exception&) {
      platform::noteHandledFailure("call.video", "no video roster");
    }
  }
  // Reconnects only when the session object differs, so repeated refreshes leave one connection,
  // and a session no longer used stops triggering them.
  if (session != session_) {
    QObject::disconnect(sessionConnection_);
    session_ = session;
    if (auto* s = qobject_cast<WebRtcMediaSession*>(session))
      sessionConnection_ = connect(s, &WebRtcMediaSession::changed, this, [this] { refresh(); });
  }
  if (call_)
    if (const RosterAdjust& a = c.read(rosterAdjustProvider); a.adjust) roster_ = a.adjust(callId_, roster_);
  grid_->follow(roster_);
  // fullscreenOpen() already hides the view without video; clearing the flag as well keeps it from
  // reopening by itself when video comes back.
  if (!hasVideo()) fullscreenOpen_ = false;
  watchFrames();
  rebuild();
}

// A renderer has video once its source delivered a frame; the views switch from the
// placeholder then.
void CallVideoState::watchFrames() {
  // The sources may differ after a refresh, so the old connections go before new ones are made;
  // otherwise each refresh would add another call of update per frame.
  for (const auto& connection : frameConnections_) QObject::disconnect(connection);
  frameConnections_.clear();
  auto update = [this] {
    const auto* remote = qobject_cast<pm::VideoFrameSource*>(remote_->frames());
    const auto* local = qobject_cast<pm::VideoFrameSource*>(preview_->frames());
    const bool r = remote && remote->frames() > 0 && !remote->size().isEmpty();
    const bool l = local && local->frames() > 0 && !local->size().isEmpty();
    // Runs for each frame but emits only on a flip. With a remote source of 640x480, the first
    // frame turns r from false to true and emits framesChanged; the second finds r equal and
    // returns.
    if (r == remoteHasFrames_ && l == localHasFrames_) return;
    remoteHasFrames_ = r;
    localHasFrames_ = l;
    emit framesChanged();
  };
  for (QObject* source : {remote_->frames(), preview_->frames()})
    if (auto* s = qobject_cast<pm::VideoFrameSource*>(source))
      frameConnections_ << connect(s, &pm::VideoFrameSource::frameChanged, this, update);
  // Covers a source that already had frames before it was connected, and one that has gone, which
  // resets its flag.
  update();
}

void CallVideoState::rebuild() {
  grid_->rebuild();
  emit changed();
}

// A requested but unsettled camera change wins over the current state: video false with
// videoPending true gives true.
bool CallVideoState::localOn() const { return call_ && call_->videoPending.value_or(call_->video); }

// Needs a shown call: call_ is dereferenced unchecked, so callers test call() first.
bool CallVideoState::videoOffered() const {
  return videoOfferedFor(*call_, roster_, VideoContext{conferenceCalls_, colleagues_});
}

QString CallVideoState::text(const QString& key, const QVariantMap& args) const {
  return ui::CallUiTexts(ui::appCatalogue()).text(key, args);
}

// Bottom right is the answer in three cases: no call id set yet, no corner stored for the call, or
// a provider read that throws.
PreviewCorner CallVideoState::corner() const {
  if (callId_.isEmpty()) return PreviewCorner::bottomRight;
  try {
    auto* self = const_cast<CallVideoState*>(this);
    return previewCornerFor(self->container(), callId_).value_or(PreviewCorner::bottomRight);
  } catch (const std::exception&) {
    platform::noteHandledFailure("call.video", "the preview corner was not read; bottom right");
    return PreviewCorner::bottomRight;
  }
}

void CallVideoState::openFullscreen() {
  if (fullscreenOpen_ || !hasVideo()) return;
  fullscreenOpen_ = true;
  emit changed();
}

void CallVideoState::closeFullscreen() {
  if (!fullscreenOpen_) return;
  fullscreenOpen_ = false;
  emit changed();
}

}  // namespace tarn::call::video

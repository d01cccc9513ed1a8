#include "app/callscreen/video/call_video_state.h"

#include "app/call/engine/multi_line_sip_engine.h"
#include "app/call/features/call_video_actions.h"
#include "app/call/phone/phone_controller.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/callscreen/camera_prompts.h"
#include "app/callscreen/video/preview_corners.h"
#include "app/core/numbers/number_format.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/media/video_frame_source.h"
#include "app/platform/portal/screen_cast.h"
#include "app/registry/shell_services.h"

#include <QtDBus/QDBusConnection>

#include <algorithm>
#include <exception>

namespace tarn::call::video {

namespace pm = platform::media;

CallVideoState::CallVideoState(QObject* parent)
    : platform::ViewModel(parent),
      tiles_([](const VideoTileRow& r) { return r.key; },
             {platform::listRole("rowKey", &VideoTileRow::key),
              platform::listRole("frames", &VideoTileRow::frames),
              platform::listRole("label", &VideoTileRow::label),
              platform::listRole("spoken", &VideoTileRow::spoken),
              platform::listRole("hint", &VideoTileRow::hint),
              platform::listRole("muted", &VideoTileRow::muted),
              platform::listRole("speaking", &VideoTileRow::speaking),
              platform::listRole("pinned", &VideoTileRow::pinned),
              platform::listRole("cameraOff", &VideoTileRow::cameraOff),
              platform::listRole("presenting", &VideoTileRow::presenting),
              platform::listRole("focusTile", &VideoTileRow::focus),
              platform::listRole("underPreview", &VideoTileRow::underPreview),
              platform::listRole("tileX", &VideoTileRow::x),
              platform::listRole("tileY", &VideoTileRow::y),
              platform::listRole("tileWidth", &VideoTileRow::width),
              platform::listRole("tileHeight", &VideoTileRow::height),
              platform::listRole("reserveLeft", &VideoTileRow::reserveLeft),
              platform::listRole("reserveTop", &VideoTileRow::reserveTop),
              platform::listRole("reserveRight", &VideoTileRow::reserveRight),
              platform::listRole("reserveBottom", &VideoTileRow::reserveBottom),
              platform::listRole("avatarSize", &VideoTileRow::avatarSize),
              platform::listRole("showPlaceholderName", &VideoTileRow::showPlaceholderName),
              platform::listRole("user", &VideoTileRow::user),
              platform::listRole("number", &VideoTileRow::number)}),
      pickerRows_(
          [](const ScreenSourceRow& r) { return r.key; },
          {platform::listRole("rowKey", &ScreenSourceRow::key), platform::listRole("name", &ScreenSourceRow::name),
           platform::listRole("isWindow", &ScreenSourceRow::window),
           platform::listRole("selected", &ScreenSourceRow::selected)}) {
  // Inside the app the shell's catalogue answers; a test installs its own.
  if (shell::shellServices())
    ui::installAppText([](const QString& key, const QVariantMap& args) {
      const shell::ShellServices* app = shell::shellServices();
      return app ? app->text(key, 0, args) : key;
    });
}

CallVideoState::~CallVideoState() {
  alive_.end();
  settlePicker(std::nullopt);
}

void CallVideoState::setCallId(const QString& id) {
  if (id == callId_) return;
  callId_ = id;
  pinned_.reset();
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
  if (followQueued_) return;
  followQueued_ = true;
  const platform::AliveGuard alive = alive_.guard();
  QMetaObject::invokeMethod(
      this,
      [this, alive] {
        if (!alive) return;
        followQueued_ = false;
        platform::ProviderContainer& c = container();
        phoneWatch_ = c.listen(phoneControllerProvider, [this](const PhoneState&) { refresh(); });
        cornerWatch_ = c.listen(previewCornerProvider, [this](const PreviewCorners&) { rebuild(); });
        featuresWatch_ = c.listen(videoContextProvider, [this](const VideoContext& v) {
          conferenceCalls_ = v.conferenceCalls;
          colleagues_ = v.colleagues;
          emit changed();
        });
        conferenceCalls_ = c.read(videoContextProvider).conferenceCalls;
        colleagues_ = c.read(videoContextProvider).colleagues;
        adjustWatch_ = c.listen(rosterAdjustProvider, [this](const RosterAdjust&) { refresh(); });
        promptWatch_ = c.listen(cameraPromptsProvider, [this](const CameraPrompts&) { refresh(); });
        refresh();
      },
      Qt::QueuedConnection);
}

QString CallVideoState::cameraPrompt() const { return call_ ? prompt_ : QString(); }

void CallVideoState::cameraPromptNotNow() { dismissCameraPrompt(container(), callId_); }

void CallVideoState::cameraPromptTurnOn() {
  if (callId_.isEmpty()) return;
  platform::detach(turnOnCameraFromPrompt(&container(), callId_, alive_.guard(), cameraRefused()),
                   QStringLiteral("[video] camera from prompt"));
}

void CallVideoState::openCameraSettings() { call::openCameraSettings(container()); }

std::function<void()> CallVideoState::cameraRefused() {
  return [self = QPointer<CallVideoState>(this), alive = alive_.guard()] {
    if (self && alive) emit self->cameraDenied();
  };
}

void CallVideoState::refresh() {
  platform::ProviderContainer& c = container();
  prompt_ = cameraPromptText(c.read(cameraPromptsProvider), callId_,
                             [this](const QString& key, const QVariantMap& args) { return text(key, args); });
  const PhoneState& phone = c.read(phoneControllerProvider);
  call_.reset();
  for (const CallInfo& info : phone.calls)
    if (info.id == callId_) call_ = info;
  PhoneController& controller = c.readNotifier(phoneControllerProvider);
  QObject* session = nullptr;
  roster_ = {};
  if (call_ && controller.lines()) {
    try {
      WebRtcSipEngine& line = controller.lines()->engineFor(callId_);
      roster_ = line.videoRoster(callId_);
      session = line.mediaSession(callId_);
    } catch (const std::exception&) {
      platform::noteHandledFailure("call.video", "no video roster");
    }
  }
  if (session != session_) {
    QObject::disconnect(sessionConnection_);
    session_ = session;
    if (auto* s = qobject_cast<WebRtcMediaSession*>(session))
      sessionConnection_ = connect(s, &WebRtcMediaSession::changed, this, [this] { refresh(); });
  }
  if (call_)
    if (const RosterAdjust& a = c.read(rosterAdjustProvider); a.adjust) roster_ = a.adjust(callId_, roster_);
  participants_ = remoteVideoParticipants(roster_, roster_.room);
  overlayMain_ = overlayMainVideo(roster_.participants, roster_.room);
  if (!hasVideo()) fullscreenOpen_ = false;
  watchFrames();
  rebuild();
}

// A renderer has video once its source delivered a frame; the views switch from the
// placeholder then.
void CallVideoState::watchFrames() {
  for (const auto& connection : frameConnections_) QObject::disconnect(connection);
  frameConnections_.clear();
  auto update = [this] {
    const auto* remote = qobject_cast<pm::VideoFrameSource*>(remoteFrames());
    const auto* local = qobject_cast<pm::VideoFrameSource*>(localFrames());
    const bool r = remote && remote->frames() > 0 && !remote->size().isEmpty();
    const bool l = local && local->frames() > 0 && !local->size().isEmpty();
    if (r == remoteHasFrames_ && l == localHasFrames_) return;
    remoteHasFrames_ = r;
    localHasFrames_ = l;
    emit framesChanged();
  };
  for (QObject* source : {remoteFrames(), localFrames()})
    if (auto* s = qobject_cast<pm::VideoFrameSource*>(source))
      frameConnections_ << connect(s, &pm::VideoFrameSource::frameChanged, this, update);
  update();
}

void CallVideoState::rebuild() {
  QList<GridEntry> entries;
  for (const VideoParticipant& p : participants_) entries << GridEntry{p.participantId, p.presenting};
  plan_ = planGrid(entries, pinned_, std::nullopt, std::max(0.0, areaW_), std::max(0.0, areaH_), corner(),
                   localOn() && roster_.localStream.has_value());
  QList<VideoTileRow> rows;
  const ui::CallUiTexts texts(ui::appCatalogue());
  for (int i = 0; i < participants_.size(); ++i) {
    const VideoParticipant& p = participants_[i];
    VideoTileRow row;
    row.key = p.participantId;
    row.frames = p.stream ? p.stream->frames.get() : nullptr;
    row.label = tileLabel(TileNaming{},
                          texts.text(QStringLiteral("app.call.video.participant_n"), {{QStringLiteral("n"), i + 1}}));
    row.presenting = p.presenting;
    row.pinned = pinned_ && *pinned_ == p.participantId && participants_.size() >= 2;
    const auto* frames = p.stream ? p.stream->frames.get() : nullptr;
    const bool live = frames && frames->frames() > 0 && !row.cameraOff;
    QString spoken = texts.text(p.presenting ? QStringLiteral("app.call.video.tile_sharing")
                                : live       ? QStringLiteral("app.call.video.tile_live")
                                             : QStringLiteral("app.call.video.tile_camera_off"),
                                {{QStringLiteral("name"), row.label}});
    if (row.muted)
      spoken = texts.text(QStringLiteral("app.call.video.tile_muted"), {{QStringLiteral("label"), spoken}});
    if (row.speaking)
      spoken = texts.text(QStringLiteral("app.call.video.tile_speaking"), {{QStringLiteral("label"), spoken}});
    if (row.pinned)
      spoken = texts.text(QStringLiteral("app.call.video.tile_pinned"), {{QStringLiteral("label"), spoken}});
    row.spoken = spoken;
    if (participants_.size() >= 2)
      row.hint = texts.text(row.pinned ? QStringLiteral("app.call.video.unpin_hint")
                                       : QStringLiteral("app.call.video.pin_hint"));
    for (const TilePlace& place : plan_.tiles)
      if (place.id == p.participantId) {
        row.x = place.rect.x();
        row.y = place.rect.y();
        row.width = place.rect.width();
        row.height = place.rect.height();
        row.focus = place.focus;
      }
    row.underPreview = plan_.underPreview == p.participantId;
    if (row.underPreview) {
      const Reserve r = previewAvoidance(row.width, row.height, corner(), previewWidth(), previewHeight());
      row.reserveLeft = r.left;
      row.reserveTop = r.top;
      row.reserveRight = r.right;
      row.reserveBottom = r.bottom;
    }
    const double shorter = std::min(row.width, row.height);
    row.avatarSize = int(std::clamp(0.4 * shorter, 24.0, row.focus ? 96.0 : 56.0));
    row.showPlaceholderName = row.focus && row.height >= 200;
    rows << row;
  }
  tiles_.setItems(rows);
  emit changed();
}

bool CallVideoState::localOn() const { return call_ && call_->videoPending.value_or(call_->video); }
bool CallVideoState::remoteCameraOff() const {
  return call_ && call_->remoteVideoOff.value_or(false) && !call_->remoteScreenSharing;
}
bool CallVideoState::showRemote() const { return call_ && call_->remoteVideo && !remoteCameraOff(); }
bool CallVideoState::paused() const {
  if (!call_ || !oneToOne() || !call_->remoteVideoStalled) return false;
  return fullscreen_ ? call_->remoteVideo : showRemote();
}

QString CallVideoState::remoteMutedName() const {
  if (!call_ || !oneToOne() || !call_->remoteMuted.value_or(false)) return {};
  return call_->remoteName.value_or(QString()).isEmpty() ? recents::formatPhoneNumber(call_->remoteNumber)
                                                         : *call_->remoteName;
}

QString CallVideoState::placeholderName() const {
  if (!call_) return {};
  const QString name = call_->remoteName.value_or(QString());
  if (!name.isEmpty()) return name;
  return call_->remoteNumber.isEmpty() ? QString() : recents::formatPhoneNumber(call_->remoteNumber);
}

QObject* CallVideoState::overlayFrames() const {
  return overlayMain_ && overlayMain_->stream ? overlayMain_->stream->frames.get() : nullptr;
}

QString CallVideoState::overlayOthers() const {
  const qsizetype count = roster_.participants.size();
  return count >= 2 ? QStringLiteral("+%1").arg(count - 1) : QString();
}

QObject* CallVideoState::localFrames() const { return localOn() ? roster_.localFrames.get() : nullptr; }

QObject* CallVideoState::remoteFrames() const {
  const bool wanted = fullscreen_ ? call_ && call_->remoteVideo : showRemote();
  if (!wanted || !roster_.fallbackRemoteStream) return nullptr;
  return roster_.fallbackRemoteStream->frames.get();
}

QString CallVideoState::localLabel() const {
  return text(roster_.screenSharing ? QStringLiteral("app.call.video.you_sharing")
                                    : QStringLiteral("app.call.video.you"));
}

QString CallVideoState::testPictureNote() const {
  return localOn() && roster_.testPicture ? text(QStringLiteral("app.call.video.test_picture")) : QString();
}

QString CallVideoState::sharingBadge() const {
  if (!call_ || !(call_->screenSharing || call_->remoteScreenSharing)) return {};
  const QString name = call_->remoteName.value_or(QString()).isEmpty() ? call_->remoteNumber : *call_->remoteName;
  return text(call_->screenSharing ? QStringLiteral("app.call.video.sharing_you")
                                   : QStringLiteral("app.call.video.sharing_remote"),
              {{QStringLiteral("name"), name}});
}

QString CallVideoState::gridMode() const {
  switch (plan_.layout.mode) {
    case VideoGridMode::single:
      return QStringLiteral("single");
    case VideoGridMode::grid:
      return QStringLiteral("grid");
    case VideoGridMode::spotlight:
      return QStringLiteral("spotlight");
  }
  return {};
}

QString CallVideoState::gridLabel() const {
  return text(QStringLiteral("app.call.video.grid_label"), {{QStringLiteral("count"), int(participants_.size())}});
}

bool CallVideoState::videoOffered() const {
  return videoOfferedFor(*call_, roster_, VideoContext{conferenceCalls_, colleagues_});
}

bool CallVideoState::canShare() const {
  if (!call_ || call_->state != CallState::active) return false;
  return call_->screenSharing || videoOffered();
}

bool CallVideoState::cameraEnabled() const {
  if (!call_ || call_->state != CallState::active || call_->screenSharing) return false;
  return call_->video || videoOffered();
}

QString CallVideoState::cameraLabel() const {
  return text(localOn() ? QStringLiteral("app.call.video.off") : QStringLiteral("app.call.video.on"));
}

QString CallVideoState::shareLabel() const {
  return text(call_ && call_->screenSharing ? QStringLiteral("app.call.video.stop_sharing")
                                            : QStringLiteral("app.call.video.share_screen"));
}

bool CallVideoState::pickerTabs() const {
  const bool screens = std::any_of(sources_.begin(), sources_.end(), [](const auto& s) { return !s.window; });
  const bool windows = std::any_of(sources_.begin(), sources_.end(), [](const auto& s) { return s.window; });
  return screens && windows;
}

QString CallVideoState::text(const QString& key, const QVariantMap& args) const {
  return ui::CallUiTexts(ui::appCatalogue()).text(key, args);
}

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

namespace {
constexpr const char* kCornerNames[] = {"topLeft", "topRight", "bottomLeft", "bottomRight"};
}

QString CallVideoState::previewCorner() const { return QString::fromLatin1(kCornerNames[int(corner())]); }

void CallVideoState::switchCamera() {
  if (!call_) return;
  switchCallCamera(container().readNotifier(phoneControllerProvider), call_->id);
}

void CallVideoState::toggleCamera() {
  if (!call_ || !cameraEnabled()) return;
  platform::detach(call::toggleCamera(container().readNotifier(phoneControllerProvider), *call_, cameraRefused()),
                   QStringLiteral("[call video] camera"));
}

void CallVideoState::toggleScreenShare() {
  if (!call_ || sharingBusy_) return;
  platform::detach(runScreenShare(), QStringLiteral("[call video] screen share"));
}

QCoro::Task<void> CallVideoState::runScreenShare() {
  if (!call_ || sharingBusy_) co_return;
  const platform::AliveGuard alive = alive_.guard();
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  const QString id = call_->id;
  if (call_->screenSharing) {
    auto stopping = phone.setScreenShare(id, false);
    co_await std::move(stopping);
    co_return;
  }
  const ScreenShareRoad road = screenShareRoad();
  if (road == ScreenShareRoad::none) {
    qInfo("[call video] screen sharing needs an X11 display or the desktop portal's screen casting");
    emit notice(QStringLiteral("call-share-unavailable"), text(QStringLiteral("app.call.video.share_no_portal")));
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
    pickerWindows_ = std::none_of(sources_.begin(), sources_.end(), [](const auto& s) { return !s.window; });
    picker_.emplace();
    showPickerWindows(pickerWindows_);
    emit pickerChanged();
    auto choosing = picker_->task();
    const std::optional<QString> choice = co_await std::move(choosing);
    if (!alive || !choice) co_return;
    sourceId = engineSourceId(*choice);
  }
  auto asking = mediaPermissionGranted(MediaPermission::screenCapture);
  const bool granted = co_await std::move(asking);
  if (!alive || !granted) co_return;
  auto starting = startSharing(id, sourceId);
  co_await std::move(starting);
}

// The portal's prompt chooses the source; the capture holds the portal's session while it runs.
QCoro::Task<void> CallVideoState::shareThroughPortal() {
  const platform::AliveGuard alive = alive_.guard();
  PhoneController& phone = container().readNotifier(phoneControllerProvider);
  const QString id = call_->id;
  auto asking = mediaPermissionGranted(MediaPermission::screenCapture);
  const bool granted = co_await std::move(asking);
  if (!alive || !granted) co_return;
  sharingBusy_ = true;
  auto prompting = platform::portal::startScreenCast(QDBusConnection::sessionBus());
  const platform::portal::CastStart cast = co_await std::move(prompting);
  if (!alive) co_return;
  if (cast.outcome != platform::portal::CastOutcome::started) {
    sharingBusy_ = false;
    if (cast.outcome == platform::portal::CastOutcome::cancelled) {
      emit notice(QStringLiteral("call-share-cancelled"), text(QStringLiteral("app.call.video.share_cancelled")));
    } else {
      qWarning().noquote() << "[call video] the desktop portal did not cast the screen:" << cast.error;
      phone.markScreenShareFailed();
    }
    co_return;
  }
  // Stopped from the desktop (its indicator, or the portal closing the session): the share ends.
  connect(cast.cast.get(), &platform::portal::ScreenCast::ended, this, [this, id] {
    if (call_ && call_->id == id && call_->screenSharing)
      platform::detach(container().readNotifier(phoneControllerProvider).setScreenShare(id, false),
                       QStringLiteral("[call video] screen share ended by the desktop"));
  });
  auto starting = startSharing(id, cast.cast->sourceId());
  co_await std::move(starting);
}

// Busy while the share starts, so a second press does not start another.
QCoro::Task<void> CallVideoState::startSharing(QString id, std::optional<QString> sourceId) {
  const platform::AliveGuard alive = alive_.guard();
  sharingBusy_ = true;
  auto starting = container().readNotifier(phoneControllerProvider).setScreenShare(id, true, sourceId);
  std::exception_ptr failure;
  try {
    co_await std::move(starting);
  } catch (...) {
    failure = std::current_exception();
  }
  if (alive) sharingBusy_ = false;
  if (failure) std::rethrow_exception(failure);
}

void CallVideoState::settlePicker(std::optional<QString> choice) {
  if (!picker_) return;
  auto p = std::move(*picker_);
  picker_.reset();
  if (alive_.isAlive()) emit pickerChanged();
  p.resolve(std::move(choice));
}

void CallVideoState::showPickerWindows(bool windows) {
  pickerWindows_ = windows;
  QList<ScreenSourceRow> rows;
  for (const ScreenShareSource& s : sources_)
    if (s.window == windows) rows << ScreenSourceRow{s.id, s.name, s.window, s.id == chosen_};
  pickerRows_.setItems(rows);
  emit pickerChanged();
}

void CallVideoState::selectSource(const QString& id) {
  if (!picker_) return;
  chosen_ = id;
  showPickerWindows(pickerWindows_);
}

void CallVideoState::confirmSource() {
  if (chosen_.isEmpty()) return;
  settlePicker(chosen_);
}

void CallVideoState::closePicker() { settlePicker(std::nullopt); }

void CallVideoState::setPreviewCorner(const QString& name) {
  for (int c = 0; c < 4; ++c)
    if (!callId_.isEmpty() && name == QLatin1String(kCornerNames[c]))
      container().readNotifier(previewCornerProvider).setPreviewCorner(callId_, PreviewCorner(c));
}

void CallVideoState::tapTile(const QString& participantId) {
  if (participants_.size() < 2) return;
  if (pinned_ == participantId)
    pinned_.reset();
  else
    pinned_ = participantId;
  rebuild();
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

#pragma once
// CallVideoState: the state object behind one call's video views (the call screen's video pane
// and the fullscreen view): it follows the call in PhoneState and its video roster in the
// engine, and says what to draw: the one-to-one stage, the preview and its corner, the badges.
// Its parts: the conference's tiles (CallVideoGrid, state.grid), the far end on the one-to-one
// stage (CallVideoRemote, state.remote), the camera controls (CallVideoCamera, state.camera),
// the screen share (CallVideoShare, state.share) and the local preview (CallVideoPreview,
// state.preview). The QML binds to them and calls their actions; they decide nothing themselves.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/callscreen/video/call_video_camera.h"
#include "app/callscreen/video/call_video_grid.h"
#include "app/callscreen/video/call_video_preview.h"
#include "app/callscreen/video/call_video_remote.h"
#include "app/callscreen/video/call_video_share.h"
#include "app/callscreen/video/video_rules.h"
#include "app/platform/async/alive.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::platform::media {
class VideoFrameSource;
}

namespace tarn::call::video {

class CallVideoState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString callId READ callId WRITE setCallId NOTIFY inputChanged)
  Q_PROPERTY(bool fullscreen READ fullscreen WRITE setFullscreen NOTIFY inputChanged)
  Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY inputChanged)
  Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY inputChanged)

  Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY changed)
  Q_PROPERTY(bool oneToOne READ oneToOne NOTIFY changed)
  Q_PROPERTY(bool localOn READ localOn NOTIFY changed)

  Q_PROPERTY(tarn::call::video::CallVideoGrid* grid READ grid CONSTANT)
  Q_PROPERTY(tarn::call::video::CallVideoRemote* remote READ remote CONSTANT)
  Q_PROPERTY(tarn::call::video::CallVideoCamera* camera READ camera CONSTANT)
  Q_PROPERTY(tarn::call::video::CallVideoShare* share READ share CONSTANT)
  Q_PROPERTY(tarn::call::video::CallVideoPreview* preview READ preview CONSTANT)

  Q_PROPERTY(bool fullscreenOpen READ fullscreenOpen NOTIFY changed)

 public:
  explicit CallVideoState(QObject* parent = nullptr);
  ~CallVideoState() override;

  QString callId() const { return callId_; }
  void setCallId(const QString& id);
  bool fullscreen() const { return fullscreen_; }
  void setFullscreen(bool on);
  double areaWidth() const { return areaW_; }
  void setAreaWidth(double w);
  double areaHeight() const { return areaH_; }
  void setAreaHeight(double h);

  bool hasVideo() const { return call_ && (call_->video || call_->remoteVideo); }
  bool oneToOne() const { return grid_->empty(); }
  bool localOn() const;

  CallVideoGrid* grid() const { return grid_; }
  CallVideoRemote* remote() const { return remote_; }
  CallVideoCamera* camera() const { return camera_; }
  CallVideoShare* share() const { return share_; }
  CallVideoPreview* preview() const { return preview_; }

  bool fullscreenOpen() const { return fullscreenOpen_ && hasVideo(); }

  Q_INVOKABLE QString text(const QString& key, const QVariantMap& args = {}) const;
  Q_INVOKABLE void openFullscreen();
  Q_INVOKABLE void closeFullscreen();

  // What the parts read: the shown call (none when it ended), whether video is offered for it,
  // the preview's corner, whether the local preview is drawn, whether each side's renderer has
  // had a frame, and the views' lifetime.
  const std::optional<CallInfo>& call() const { return call_; }
  bool videoOffered() const;
  PreviewCorner corner() const;
  bool localPreviewShown() const { return localOn() && roster_.localStream.has_value(); }
  const VideoRoster& roster() const { return roster_; }
  bool remoteHasFrames() const { return remoteHasFrames_; }
  bool localHasFrames() const { return localHasFrames_; }
  platform::AliveGuard aliveGuard() const { return alive_.guard(); }

 signals:
  void inputChanged();
  void changed();
  void framesChanged();
  // Something about the share the user is told in a toast (key, text): the portal's prompt
  // was cancelled, or this desktop has no way to share its screen.
  void notice(const QString& key, const QString& message);
  // The camera may not be used: the view shows the refusal dialog.
  void cameraDenied();

 private:
  void follow();
  void refresh();
  void rebuild();
  void watchFrames();

  QString callId_;
  bool fullscreen_ = false;
  double areaW_ = 0, areaH_ = 0;
  std::optional<CallInfo> call_;
  VideoRoster roster_;
  QList<QString> conferenceCalls_;
  QList<Colleague> colleagues_;
  bool fullscreenOpen_ = false;
  bool remoteHasFrames_ = false, localHasFrames_ = false;
  QPointer<QObject> session_;
  QMetaObject::Connection sessionConnection_;
  QList<QMetaObject::Connection> frameConnections_;
  bool followQueued_ = false;
  CallVideoGrid* grid_ = nullptr;
  CallVideoRemote* remote_ = nullptr;
  CallVideoCamera* camera_ = nullptr;
  CallVideoShare* share_ = nullptr;
  CallVideoPreview* preview_ = nullptr;
  platform::Subscription phoneWatch_, cornerWatch_, featuresWatch_, adjustWatch_, promptWatch_;
  platform::Lifetime alive_;
};

}  // namespace tarn::call::video

#pragma once
// CallVideoState: the state object behind one call's video views (the call screen's video pane
// and the fullscreen view): it follows the call in PhoneState and its video roster in the
// engine, and says what to draw: the one-to-one stage or the grid's tiles with their places
// (for the area QML reports), the preview and its corner, the badges, the controls and the
// screen-share chooser. The QML binds to it and calls its actions; it decides nothing itself.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/callscreen/video/screen_share.h"
#include "app/callscreen/video/video_rules.h"
#include "app/platform/async/alive.h"
#include "app/platform/async/promise.h"
#include "app/platform/models/keyed_list_model.h"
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

// One tile of the grid, placed in the area.
struct VideoTileRow {
  QString key;  // participant id
  QObject* frames = nullptr;
  QString label;
  QString spoken;
  QString hint;
  bool muted = false, speaking = false, pinned = false, cameraOff = false, presenting = false, focus = false;
  bool underPreview = false;
  double x = 0, y = 0, width = 0, height = 0;
  double reserveLeft = 0, reserveTop = 0, reserveRight = 0, reserveBottom = 0;
  int avatarSize = 56;
  bool showPlaceholderName = false;
  QString user, number;
  bool operator==(const VideoTileRow&) const = default;
};

struct ScreenSourceRow {
  QString key;
  QString name;
  bool window = false;
  bool selected = false;
  bool operator==(const ScreenSourceRow&) const = default;
};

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
  Q_PROPERTY(bool showRemote READ showRemote NOTIFY changed)
  Q_PROPERTY(bool remoteCameraOff READ remoteCameraOff NOTIFY changed)
  Q_PROPERTY(bool remoteHasFrames READ remoteHasFrames NOTIFY framesChanged)
  Q_PROPERTY(bool localHasFrames READ localHasFrames NOTIFY framesChanged)
  Q_PROPERTY(bool paused READ paused NOTIFY changed)
  Q_PROPERTY(QString remoteMutedName READ remoteMutedName NOTIFY changed)
  Q_PROPERTY(QString placeholderName READ placeholderName NOTIFY changed)
  Q_PROPERTY(QString remoteNumber READ remoteNumber NOTIFY changed)
  Q_PROPERTY(bool placeholderStarting READ placeholderStarting NOTIFY changed)
  Q_PROPERTY(bool placeholderWaiting READ placeholderWaiting NOTIFY changed)
  Q_PROPERTY(QObject* localFrames READ localFrames NOTIFY changed)
  Q_PROPERTY(QObject* remoteFrames READ remoteFrames NOTIFY changed)
  Q_PROPERTY(bool mirrorLocal READ mirrorLocal NOTIFY changed)
  Q_PROPERTY(bool localSharing READ localSharing NOTIFY changed)
  Q_PROPERTY(QString localLabel READ localLabel NOTIFY changed)
  Q_PROPERTY(QString testPictureNote READ testPictureNote NOTIFY changed)
  Q_PROPERTY(QString sharingBadge READ sharingBadge NOTIFY changed)

  Q_PROPERTY(QObject* tiles READ tilesObject CONSTANT)
  Q_PROPERTY(QString gridMode READ gridMode NOTIFY changed)
  Q_PROPERTY(QString gridLabel READ gridLabel NOTIFY changed)
  Q_PROPERTY(double stripRight READ stripRight NOTIFY changed)
  Q_PROPERTY(double stripBottom READ stripBottom NOTIFY changed)

  // "topLeft", "topRight", "bottomLeft" or "bottomRight" (the PipTile's corner names).
  Q_PROPERTY(QString previewCorner READ previewCorner NOTIFY changed)
  Q_PROPERTY(double previewWidth READ previewWidth NOTIFY inputChanged)
  Q_PROPERTY(double previewHeight READ previewHeight NOTIFY inputChanged)

  Q_PROPERTY(bool canSwitchCamera READ canSwitchCamera NOTIFY changed)
  Q_PROPERTY(bool canShare READ canShare NOTIFY changed)
  Q_PROPERTY(bool cameraEnabled READ cameraEnabled NOTIFY changed)
  Q_PROPERTY(QString cameraLabel READ cameraLabel NOTIFY changed)
  Q_PROPERTY(QString shareLabel READ shareLabel NOTIFY changed)
  Q_PROPERTY(bool fullscreenOpen READ fullscreenOpen NOTIFY changed)
  // The far end's camera came on while ours is off: the prompt's message ("" when none waits).
  Q_PROPERTY(QString cameraPrompt READ cameraPrompt NOTIFY changed)
  // The minimised call's card in a conference: the participant video it shows (null when none:
  // the two-party layout), whether that one presents, and "+N" for the others ("" under two).
  Q_PROPERTY(QObject* overlayFrames READ overlayFrames NOTIFY changed)
  Q_PROPERTY(bool overlayPresenting READ overlayPresenting NOTIFY changed)
  Q_PROPERTY(QString overlayOthers READ overlayOthers NOTIFY changed)

  Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY pickerChanged)
  Q_PROPERTY(QObject* pickerSources READ pickerSourcesObject CONSTANT)
  Q_PROPERTY(bool pickerTabs READ pickerTabs NOTIFY pickerChanged)
  Q_PROPERTY(bool pickerWindows READ pickerWindows NOTIFY pickerChanged)
  Q_PROPERTY(bool pickerCanConfirm READ pickerCanConfirm NOTIFY pickerChanged)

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
  bool oneToOne() const { return participants_.isEmpty(); }
  bool localOn() const;
  bool showRemote() const;
  bool remoteCameraOff() const;
  bool remoteHasFrames() const { return remoteHasFrames_; }
  bool localHasFrames() const { return localHasFrames_; }
  bool paused() const;
  QString remoteMutedName() const;
  QString placeholderName() const;
  QString remoteNumber() const { return call_ ? call_->remoteNumber : QString(); }
  bool placeholderStarting() const { return fullscreen_ ? call_ && call_->remoteVideo : showRemote(); }
  bool placeholderWaiting() const { return fullscreen_; }
  QObject* localFrames() const;
  QObject* remoteFrames() const;
  bool mirrorLocal() const { return roster_.frontCamera && !roster_.screenSharing; }
  bool localSharing() const { return roster_.screenSharing; }
  QString localLabel() const;
  QString testPictureNote() const;
  QString sharingBadge() const;

  QObject* tilesObject() { return &tiles_; }
  QString gridMode() const;
  QString gridLabel() const;
  double stripRight() const { return plan_.extraRight; }
  double stripBottom() const { return plan_.extraBottom; }

  QString previewCorner() const;
  double previewWidth() const { return fullscreen_ && !oneToOne() ? 112 : 96; }
  double previewHeight() const { return fullscreen_ && !oneToOne() ? 150 : 128; }

  bool canSwitchCamera() const { return call_ && call_->video && !call_->screenSharing; }
  bool canShare() const;
  bool cameraEnabled() const;
  QString cameraLabel() const;
  QString shareLabel() const;
  bool fullscreenOpen() const { return fullscreenOpen_ && hasVideo(); }
  QString cameraPrompt() const;
  QObject* overlayFrames() const;
  bool overlayPresenting() const { return overlayMain_ && overlayMain_->presenting; }
  QString overlayOthers() const;

  bool pickerOpen() const { return picker_.has_value(); }
  QObject* pickerSourcesObject() { return &pickerRows_; }
  bool pickerTabs() const;
  bool pickerWindows() const { return pickerWindows_; }
  bool pickerCanConfirm() const { return !chosen_.isEmpty(); }

  Q_INVOKABLE QString text(const QString& key, const QVariantMap& args = {}) const;
  Q_INVOKABLE void switchCamera();
  Q_INVOKABLE void toggleCamera();
  Q_INVOKABLE void toggleScreenShare();
  Q_INVOKABLE void setPreviewCorner(const QString& corner);
  Q_INVOKABLE void tapTile(const QString& participantId);
  Q_INVOKABLE void openFullscreen();
  Q_INVOKABLE void closeFullscreen();
  Q_INVOKABLE void selectSource(const QString& id);
  Q_INVOKABLE void showPickerWindows(bool windows);
  Q_INVOKABLE void confirmSource();
  Q_INVOKABLE void closePicker();
  Q_INVOKABLE void cameraPromptTurnOn();
  Q_INVOKABLE void cameraPromptNotNow();
  // The refusal dialog's settings button.
  Q_INVOKABLE void openCameraSettings();

  // The whole screen-share action: sources, chooser (or the portal's prompt), permission,
  // start (or stop).
  QCoro::Task<void> runScreenShare();
  QCoro::Task<void> shareThroughPortal();
  QCoro::Task<void> startSharing(QString id, std::optional<QString> sourceId);

 signals:
  void inputChanged();
  void changed();
  void framesChanged();
  void pickerChanged();
  // Something about the share the user is told in a toast (key, text): the portal's prompt
  // was cancelled, or this desktop has no way to share its screen.
  void notice(const QString& key, const QString& message);
  // The camera may not be used: the view shows the refusal dialog.
  void cameraDenied();

 private:
  void follow();
  // Tells the view of a camera refusal while the view is there.
  std::function<void()> cameraRefused();
  void refresh();
  void rebuild();
  void watchFrames();
  PreviewCorner corner() const;
  void settlePicker(std::optional<QString> choice);
  bool videoOffered() const;

  QString callId_;
  bool fullscreen_ = false;
  double areaW_ = 0, areaH_ = 0;
  std::optional<CallInfo> call_;
  VideoRoster roster_;
  QList<VideoParticipant> participants_;
  QList<QString> conferenceCalls_;
  QList<Colleague> colleagues_;
  std::optional<QString> pinned_;
  GridPlan plan_;
  bool fullscreenOpen_ = false;
  bool remoteHasFrames_ = false, localHasFrames_ = false;
  QPointer<QObject> session_;
  QMetaObject::Connection sessionConnection_;
  QList<QMetaObject::Connection> frameConnections_;
  platform::KeyedListModel<VideoTileRow> tiles_;
  platform::KeyedListModel<ScreenSourceRow> pickerRows_;
  QList<ScreenShareSource> sources_;
  bool pickerWindows_ = false;
  QString chosen_;
  std::optional<platform::Promise<std::optional<QString>>> picker_;
  bool sharingBusy_ = false;
  bool followQueued_ = false;
  QString prompt_;
  std::optional<VideoParticipant> overlayMain_;
  platform::Subscription phoneWatch_, cornerWatch_, featuresWatch_, adjustWatch_, promptWatch_;
  platform::Lifetime alive_;
};

}  // namespace tarn::call::video

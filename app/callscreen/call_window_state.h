#pragma once
// The record a separate native call window shows (the shown video call, compact), and its
// hand-over: a record is handed to the host's call-window bridge only when it differs from the
// last one handed over. The window's two buttons come back as "hangup" and "mute". The desktop
// host has no such window: its bridge takes the record and does nothing.
// Threading: event loop only.

#include "app/call/media/call_info.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::call::ui {

struct CallWindowState {
  QString callId;
  bool remoteVideoShowing = false;
  std::optional<QString> remoteVideoTrackId;
  bool muted = false;
  QString partyName;
  QString waitingText;
  QString hangUpText;
  QString muteText;
  QString unmuteText;
  std::optional<QString> avatarId;  // the picture's id; the picture itself is not compared
  std::optional<QString> localVideoTrackId;
  bool frontCamera = true;
  bool operator==(const CallWindowState&) const = default;
};

// The media facts of a call that its snapshot does not carry (the video roster's tracks).
struct CallWindowMedia {
  std::optional<QString> remoteTrackId;
  std::optional<QString> localCameraTrackId;
  bool frontCamera = true;
};

// The focused call when it is in progress or active with video either way, else the first such
// call; none without one.
std::optional<CallInfo> callWindowCall(const QList<CallInfo>& calls, const std::optional<QString>& focusedId);

using CallWindowText = std::function<QString(const QString& key)>;
CallWindowState callWindowStateFor(const CallInfo& call, const CallWindowMedia& media, const CallWindowText& text);

class CallWindowBridge {
 public:
  virtual ~CallWindowBridge() = default;
  virtual void update(const std::optional<CallWindowState>& state) = 0;
};

// The desktop host's bridge: there is no call window to update.
class NoCallWindow final : public CallWindowBridge {
 public:
  void update(const std::optional<CallWindowState>&) override {}
};

class CallWindowSync {
 public:
  explicit CallWindowSync(std::shared_ptr<CallWindowBridge> bridge) : bridge_(std::move(bridge)) {}
  // After a frame: hands the record over when it changed. True when it was handed over.
  bool frame(const std::optional<CallWindowState>& state);
  // A button of the window: what to do with which call ("hangup" or "mute" with the new muted
  // flag); none when the window shows no call or the event is another one.
  struct Action {
    QString callId;
    bool hangUp = false;
    bool mute = false;
  };
  std::optional<Action> windowEvent(const QString& name) const;

 private:
  std::shared_ptr<CallWindowBridge> bridge_;
  bool computed_ = false;
  std::optional<CallWindowState> last_;
};

}  // namespace tarn::call::ui

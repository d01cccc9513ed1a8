#pragma once
// CallNotices: the call screen's notices (screen.notices in QML): the one call notice, which
// clears itself 8 s after it was shown or last changed, the phone's last action error, the
// parked notice with its pickup code, and the shown call's recording banner and line.
// Threading: event loop only.

#include "app/call/phone/phone_state.h"
#include "app/callscreen/call_screen_providers.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace tarn::call::ui {

class CallScreenState;

class CallNotices : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
  Q_PROPERTY(QString parkedText READ parkedText NOTIFY changed)
  Q_PROPERTY(QString pickupText READ pickupText NOTIFY changed)
  Q_PROPERTY(QString actionError READ actionError NOTIFY changed)
  // The recording notice of the shown call ("" when it is not recorded).
  Q_PROPERTY(QString recordingBanner READ recordingBanner NOTIFY changed)
  // The recording line over the caller ("" when the shown call is not recorded), paused or not.
  Q_PROPERTY(QString recordingLine READ recordingLine NOTIFY changed)
  Q_PROPERTY(bool recordingPaused READ recordingPaused NOTIFY changed)

 public:
  explicit CallNotices(CallScreenState& screen);

  QString noticeText() const;
  QString parkedText() const;
  QString pickupText() const;
  QString actionError() const;
  QString recordingBanner() const;
  QString recordingLine() const;
  bool recordingPaused() const;

  Q_INVOKABLE void dismissNotice();

  // What the screen follows: the call notice, the phone's last error, the park result.
  void setNotice(const CallNoticeState& notice);
  void setActionError(std::optional<PhoneActionError> error);
  void setParkResult(std::optional<QString> result) { parkResult_ = std::move(result); }
  // The screen redrew.
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  CallScreenState& screen_;
  CallNoticeState notice_;
  std::optional<QString> parkResult_;
  std::optional<QString> actionErrorKey_;
};

}  // namespace tarn::call::ui

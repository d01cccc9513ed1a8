#pragma once
// CallScreenState: the state object of the call screen at "/call" and of everything it places:
// the incoming-call panel, the body (the caller block, other calls, controls, the call notice,
// the parked notice) and the in-call sheets. Its parts are the shown call with what is done to
// it as a whole and the keyboard (CallOnScreen, screen.call), the caller block (CallerBlock,
// screen.caller), the pending dial (CallPendingDial, screen.dialing), the control buttons (CallControls,
// screen.controls), the other calls (OtherCalls, screen.otherCalls), the camera (CallCamera, screen.video), the
// microphone's level (CallMicLevel, screen.mic), the notices (CallNotices, screen.notices), the conference roster
// (CallRoster, screen.roster), the colleagues (CallColleagues, screen.colleagues) and the sheets
// (CallSheets, screen.sheets); `changed` says that any of them changed. The QML only binds to it and calls its methods;
// it decides which call is shown, what each control does and what a key press means. Actions go to the phone controller
// (SIP-level) or to the call-feature actions (server features), whose failures become the one call notice.
//
// The screen follows PhoneState.calls and the dial entry's pending dial; the notice clears
// itself 8 s after it was shown or last changed. Keys reach call.handleKey() only while the call
// screen has the keyboard.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/callscreen/add_call_picks.h"
#include "app/callscreen/call_camera.h"
#include "app/callscreen/call_colleagues.h"
#include "app/callscreen/call_controls.h"
#include "app/callscreen/call_features.h"
#include "app/callscreen/call_mic_level.h"
#include "app/callscreen/call_notices.h"
#include "app/callscreen/call_on_screen.h"
#include "app/callscreen/call_pending_dial.h"
#include "app/callscreen/call_roster.h"
#include "app/callscreen/call_screen_providers.h"
#include "app/callscreen/call_screen_rules.h"
#include "app/callscreen/call_sheets.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/callscreen/call_window_state.h"
#include "app/callscreen/caller_block.h"
#include "app/callscreen/other_calls.h"
#include "app/callscreen/shown_callers.h"
#include "app/core/identity/caller_identity.h"
#include "app/platform/screens/screen_state.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <map>
#include <memory>
#include <optional>

namespace tarn::call {
struct PhoneState;
}
namespace tarn::call::captions {
class CaptionsController;
}

namespace tarn::call::ui {

class CallScreenState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(int rev READ rev NOTIFY changed)
  // The shown call, the caller block, the pending dial, the control buttons, the other calls, the camera, the
  // microphone's level, the notices, the conference roster, the colleagues and the in-call sheets.
  Q_PROPERTY(tarn::call::ui::CallOnScreen* call READ call CONSTANT)
  Q_PROPERTY(tarn::call::ui::CallerBlock* caller READ caller CONSTANT)
  Q_PROPERTY(tarn::call::ui::CallPendingDial* dialing READ dialing CONSTANT)
  Q_PROPERTY(tarn::call::ui::CallControls* controls READ controls CONSTANT)
  Q_PROPERTY(tarn::call::ui::OtherCalls* otherCalls READ otherCalls CONSTANT)
  Q_PROPERTY(tarn::call::ui::CallCamera* video READ video CONSTANT)
  Q_PROPERTY(tarn::call::ui::CallMicLevel* mic READ mic CONSTANT)
  Q_PROPERTY(tarn::call::ui::CallNotices* notices READ notices CONSTANT)
  Q_PROPERTY(tarn::call::ui::CallRoster* roster READ roster CONSTANT)
  Q_PROPERTY(tarn::call::ui::CallColleagues* colleagues READ colleagues CONSTANT)
  Q_PROPERTY(tarn::call::ui::CallSheets* sheets READ sheets CONSTANT)

 public:
  explicit CallScreenState(QObject* parent = nullptr);
  ~CallScreenState() override;

  int rev() const { return rev_; }

  // Texts: the call texts (built-in defaults) and the catalogue.
  Q_INVOKABLE QString t(const QString& key, const QVariantMap& args = {}) const;
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& args = {}) const;

  CallOnScreen* call() const { return call_; }
  CallSheets* sheets() const { return sheets_; }
  CallerBlock* caller() const { return caller_; }
  CallPendingDial* dialing() const { return dialing_; }
  CallControls* controls() const { return controls_; }
  OtherCalls* otherCalls() const { return otherCalls_; }
  CallCamera* video() const { return video_; }
  CallMicLevel* mic() const { return mic_; }
  CallNotices* notices() const { return notices_; }
  CallRoster* roster() const { return roster_; }
  CallColleagues* colleagues() const { return colleagues_; }

  const std::optional<CallInfo>& shownCall() const { return shown_; }
  const QList<CallInfo>& calls() const { return calls_; }
  // Who each call's far end is, looked up once per call in the books and the directory.
  const QHash<QString, ShownCaller>& callers() const { return callers_; }
  const platform::Clock& clock() const { return *clock_; }
  bool lineReady() const { return lineReady_; }
  CallUiTexts texts() const;
  std::shared_ptr<CallFeatureActions> features() const;
  std::shared_ptr<AudioOutputSource> outputs() const;
  std::shared_ptr<captions::CaptionsController> captionsController() const;
  void setClock(const platform::Clock* clock) { clock_ = clock; }

 signals:
  void changed();
  // A toast under its key (one at a time per key).
  void keyedToast(const QString& message, const QString& key);
  // The camera may not be used: the screen's dialog says so.
  void cameraDenied();

 protected:
  void onStart() override;

 private:
  void refresh();
  void bump();

  std::optional<CallInfo> shown_;
  QList<CallInfo> calls_;
  // Who each call's far end is, looked up once per call in the books and the directory.
  QHash<QString, ShownCaller> callers_;
  bool lineReady_ = false;
  int rev_ = 0;
  const platform::Clock* clock_ = &platform::systemClock();
  CallSheets* sheets_ = nullptr;
  CallOnScreen* call_ = nullptr;
  CallerBlock* caller_ = nullptr;
  CallPendingDial* dialing_ = nullptr;
  CallControls* controls_ = nullptr;
  OtherCalls* otherCalls_ = nullptr;
  CallCamera* video_ = nullptr;
  CallMicLevel* mic_ = nullptr;
  CallNotices* notices_ = nullptr;
  CallRoster* roster_ = nullptr;
  CallColleagues* colleagues_ = nullptr;
  QMetaObject::Connection captionsChanged_;
};

}  // namespace tarn::call::ui

#pragma once
// CallScreenState: the state object of the call screen at "/call" and of everything it places:
// the incoming-call panel, the body (caller block, state line and timer, quality chip, media
// notices, other calls, controls, the call notice, the parked notice) and the in-call sheets
// (transfer, keypad, more, audio output, park, add call). The QML only binds to it and calls
// its methods; it decides which call is shown, what each control does and what a key press
// means. Actions go to the phone controller (SIP-level) or to the call-feature actions
// (server features), whose failures become the one call notice.
//
// The screen follows PhoneState.calls and the dial entry's pending dial; the notice clears
// itself 8 s after it was shown or last changed. Keys reach handleKey() only while the call
// screen has the keyboard.
// Threading: event loop only.

#include "app/call/media/call_info.h"
#include "app/callscreen/add_call_picks.h"
#include "app/callscreen/call_features.h"
#include "app/callscreen/call_screen_providers.h"
#include "app/callscreen/call_screen_rules.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/callscreen/call_window_state.h"
#include "app/callscreen/camera_prompts.h"
#include "app/callscreen/shown_callers.h"
#include "app/core/identity/caller_identity.h"
#include "app/platform/models/keyed_list_model.h"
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

// One row of the screen's lists (controls, other calls, menu entries, outputs, orbits, picks).
struct CallUiRow {
  QString key;
  QString label;
  QString detail;
  int icon = 0;
  bool selected = false;
  bool enabled = true;
  bool busy = false;
  QString reason;
  QString kind;  // what a press does
  QString value;
  bool operator==(const CallUiRow&) const = default;
};

// The call's quality chip: its colour ("success", "warning", "danger"), its text (said to the
// screen reader always, shown when showText) and the MOS line ("" when none).
struct CallQualityChip {
  Q_GADGET
  Q_PROPERTY(QString colour MEMBER colour)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(bool showText MEMBER showText)
  Q_PROPERTY(QString mos MEMBER mos)

 public:
  QString colour = QStringLiteral("success");
  QString text;
  bool showText = false;
  QString mos;
  bool operator==(const CallQualityChip&) const = default;
};

// What the network said of a ringing caller's number ("" key when it said nothing).
struct CallerVerificationBadge {
  Q_GADGET
  Q_PROPERTY(QString key MEMBER key)
  Q_PROPERTY(QString text MEMBER text)
  Q_PROPERTY(QString tone MEMBER tone)

 public:
  QString key;  // "call-verstat-<result>"
  QString text;
  QString tone = QStringLiteral("neutral");
  bool operator==(const CallerVerificationBadge&) const = default;
};

// A toggle of the call's controls (the camera, the screen share).
struct CallToggleLook {
  Q_GADGET
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(int icon MEMBER icon)
  Q_PROPERTY(bool selected MEMBER selected)
  Q_PROPERTY(bool busy MEMBER busy)
  Q_PROPERTY(bool enabled MEMBER enabled)
  // Why it cannot be used ("" when it can, or is merely off): told as a tooltip and a toast.
  Q_PROPERTY(QString reason MEMBER reason)

 public:
  QString label;
  int icon = 0;
  bool selected = false;
  bool busy = false;
  bool enabled = false;
  QString reason;
  bool operator==(const CallToggleLook&) const = default;
};

class CallScreenState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(int rev READ rev NOTIFY changed)
  Q_PROPERTY(bool hasCall READ hasCall NOTIFY changed)
  Q_PROPERTY(bool incoming READ incoming NOTIFY changed)
  Q_PROPERTY(bool pending READ pending NOTIFY changed)
  Q_PROPERTY(QString pendingNumber READ pendingNumber NOTIFY changed)
  Q_PROPERTY(QString callId READ callId NOTIFY changed)
  Q_PROPERTY(QString callState READ callStateName NOTIFY changed)
  // The caller pop's phase: "ring" until the shown call is answered, then "answer".
  Q_PROPERTY(QString callerPopPhase READ callerPopPhase NOTIFY changed)
  Q_PROPERTY(QString partyName READ partyName NOTIFY changed)
  Q_PROPERTY(QString remoteNumber READ remoteNumber NOTIFY changed)
  Q_PROPERTY(bool outbound READ outbound NOTIFY changed)
  Q_PROPERTY(QString partyTooltip READ partyTooltip NOTIFY changed)
  Q_PROPERTY(QString numberLine READ numberLine NOTIFY changed)
  Q_PROPERTY(QString initials READ initials NOTIFY changed)
  Q_PROPERTY(QString avatarName READ avatarName NOTIFY changed)
  Q_PROPERTY(QString picture READ picture NOTIFY changed)
  Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
  Q_PROPERTY(bool remoteHold READ remoteHold NOTIFY changed)
  Q_PROPERTY(QString stateNumber READ stateNumber NOTIFY changed)
  Q_PROPERTY(bool showTimer READ showTimer NOTIFY changed)
  Q_PROPERTY(QString timerText READ timerText NOTIFY ticked)
  Q_PROPERTY(QString timerLabel READ timerLabel NOTIFY ticked)
  Q_PROPERTY(bool showChip READ showChip NOTIFY changed)
  Q_PROPERTY(tarn::call::ui::CallQualityChip chip READ chip NOTIFY changed)
  Q_PROPERTY(QString weakHint READ weakHint NOTIFY changed)
  Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY changed)
  Q_PROPERTY(QString reconnectingText READ reconnectingText NOTIFY changed)
  Q_PROPERTY(tarn::call::ui::CallerVerificationBadge verification READ verification NOTIFY changed)
  Q_PROPERTY(QString handoverNote READ handoverNote NOTIFY changed)
  // The far end muted its microphone ("" when not, or not known).
  Q_PROPERTY(QString remoteMutedText READ remoteMutedText NOTIFY changed)
  Q_PROPERTY(QString noMicrophoneText READ noMicrophoneText NOTIFY changed)
  Q_PROPERTY(bool answerWithVideo READ answerWithVideo NOTIFY changed)
  // With two accounts or more signed in: which one the ringing call is for ("" otherwise).
  Q_PROPERTY(QString accountLine READ accountLine NOTIFY changed)
  // The microphone's level as it goes out in the shown call, 0..1, sampled four times a second
  // while the call is active or held, as the level meter shows it (micMeterShown; 0 at once
  // while muted or after a failed sample); hasMicLevel stays false until a first level arrives.
  Q_PROPERTY(bool hasMicLevel READ hasMicLevel NOTIFY micLevelChanged)
  Q_PROPERTY(double micLevel READ micLevel NOTIFY micLevelChanged)
  Q_PROPERTY(bool micLevelHigh READ micLevelHigh NOTIFY micLevelChanged)
  Q_PROPERTY(QString micLevelText READ micLevelText NOTIFY micLevelChanged)
  Q_PROPERTY(QObject* controls READ controlsObject CONSTANT)
  Q_PROPERTY(QObject* otherCalls READ otherCallsObject CONSTANT)
  Q_PROPERTY(tarn::call::ui::CallToggleLook camera READ camera NOTIFY changed)
  Q_PROPERTY(tarn::call::ui::CallToggleLook share READ share NOTIFY changed)
  Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed)
  Q_PROPERTY(QString parkedText READ parkedText NOTIFY changed)
  Q_PROPERTY(QString pickupText READ pickupText NOTIFY changed)
  Q_PROPERTY(QString actionError READ actionError NOTIFY changed)
  // The open sheet: "", "transfer", "keypad", "more", "audio", "park", "add".
  Q_PROPERTY(QString sheet READ sheet NOTIFY changed)
  Q_PROPERTY(QString transferTarget READ transferTarget NOTIFY changed)
  Q_PROPERTY(bool blindAvailable READ blindAvailable NOTIFY changed)
  Q_PROPERTY(bool transferUnavailable READ transferUnavailable NOTIFY changed)
  Q_PROPERTY(QString sentDigits READ sentDigits NOTIFY changed)
  Q_PROPERTY(QString addQuery READ addQuery NOTIFY changed)
  Q_PROPERTY(int addSelected READ addSelected NOTIFY changed)
  // The add sheet's tab: "colleagues" or "contacts".
  Q_PROPERTY(QString addTab READ addTab NOTIFY changed)
  // The tab's list is still loading (the empty text says so).
  Q_PROPERTY(bool addLoading READ addLoading NOTIFY changed)
  // Adding dials: only while the line is ready.
  Q_PROPERTY(bool lineReady READ lineReady NOTIFY changed)
  // Whether the orbits in use are known (the unpark sheet then offers only those).
  Q_PROPERTY(bool orbitsKnown READ orbitsKnown NOTIFY changed)
  Q_PROPERTY(QObject* sheetRows READ sheetRowsObject CONSTANT)
  // The add sheet's live calls (two or more active or held), each with its end button.
  Q_PROPERTY(QObject* addOnCall READ addOnCallObject CONSTANT)
  // The recording notice of the shown call ("" when it is not recorded).
  Q_PROPERTY(QString recordingBanner READ recordingBanner NOTIFY changed)
  // The recording line over the caller ("" when the shown call is not recorded), paused or not.
  Q_PROPERTY(QString recordingLine READ recordingLine NOTIFY changed)
  Q_PROPERTY(bool recordingPaused READ recordingPaused NOTIFY changed)
  // The far end turned its camera on ("" when no prompt is up for the shown call).
  Q_PROPERTY(QString cameraPrompt READ cameraPrompt NOTIFY changed)
  // The conference roster of the shown call's room (none with at most one other member): a row
  // per other member, key = member id, label = its name, detail = its spoken label, selected =
  // the avatar's muted badge, kind = "held", "muted" or "" (what the row's end shows), value =
  // its number, reason = its user id.
  Q_PROPERTY(QObject* roster READ rosterObject CONSTANT)
  Q_PROPERTY(bool hasRoster READ hasRoster NOTIFY changed)
  Q_PROPERTY(QString rosterLabel READ rosterLabel NOTIFY changed)
  Q_PROPERTY(QString rosterHeldText READ rosterHeldText NOTIFY changed)
  // The move sheet's state while the "move" sheet is open.
  Q_PROPERTY(QObject* moveSheet READ moveSheet NOTIFY changed)

 public:
  explicit CallScreenState(QObject* parent = nullptr);
  ~CallScreenState() override;

  int rev() const { return rev_; }
  bool hasCall() const { return shown_.has_value(); }
  bool incoming() const { return shown_ && shown_->state == CallState::incoming; }
  bool pending() const;
  QString pendingNumber() const;
  QString callId() const { return shown_ ? shown_->id : QString(); }
  QString callStateName() const;
  QString callerPopPhase() const;
  QString partyName() const;
  QString remoteNumber() const { return shown_ ? shown_->remoteNumber : QString(); }
  bool outbound() const { return shown_ && shown_->direction != CallDirection::incoming; }
  QString partyTooltip() const;
  QString numberLine() const;
  QString initials() const;
  // The name the avatar draws its initials from: the party's, "" when it is only the number.
  QString avatarName() const;
  // The caller's stored picture as an image source, "" for none.
  QString picture() const;
  QString stateText() const;
  bool remoteHold() const;
  QString stateNumber() const;
  bool showTimer() const { return shown_ && shown_->connectedAt.has_value(); }
  QString timerText() const;
  QString timerLabel() const;
  bool showChip() const;
  CallQualityChip chip() const;
  QString weakHint() const;
  bool reconnecting() const { return shown_ && showsReconnectingNotice(*shown_); }
  QString reconnectingText() const;
  CallerVerificationBadge verification() const;
  QString handoverNote() const;
  QString remoteMutedText() const;
  // The call goes on without a microphone (none could be opened, or it failed): it sends silence.
  QString noMicrophoneText() const;
  QString accountLine() const;
  bool hasMicLevel() const { return micLevel_.has_value(); }
  double micLevel() const { return micLevel_.value_or(0); }
  bool micLevelHigh() const;
  QString micLevelText() const;
  bool answerWithVideo() const { return shown_ && shown_->remoteVideo; }
  QObject* controlsObject() const { return controls_.get(); }
  QObject* otherCallsObject() const { return otherCalls_.get(); }
  QObject* sheetRowsObject() const { return sheetRows_.get(); }
  QObject* addOnCallObject() const { return addOnCall_.get(); }
  QObject* rosterObject() const { return roster_.get(); }
  bool hasRoster() const { return rosterCount_ > 0; }
  QString rosterLabel() const;
  QString rosterHeldText() const;
  CallToggleLook camera() const;
  CallToggleLook share() const;
  QString noticeText() const;
  QString parkedText() const;
  QString pickupText() const;
  QString actionError() const;
  QString sheet() const { return sheet_; }
  QString transferTarget() const { return transferTarget_; }
  bool blindAvailable() const;
  bool transferUnavailable() const;
  QString sentDigits() const { return sentDigits_; }
  QString addQuery() const { return addQuery_; }
  int addSelected() const { return static_cast<int>(addSelection_.size()); }
  QString addTab() const { return addTab_; }
  bool addLoading() const;
  bool lineReady() const { return lineReady_; }
  bool orbitsKnown() const;
  QString recordingBanner() const;
  QString recordingLine() const;
  bool recordingPaused() const;
  QString cameraPrompt() const;
  QObject* moveSheet() const { return moveSheet_.get(); }

  // Texts: the call texts (built-in defaults) and the catalogue.
  Q_INVOKABLE QString t(const QString& key, const QVariantMap& args = {}) const;
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& args = {}) const;

  // Actions on the shown call.
  Q_INVOKABLE void answer(bool video = false);
  Q_INVOKABLE void decline();
  Q_INVOKABLE void hangUp();
  Q_INVOKABLE void press(const QString& controlKey);
  Q_INVOKABLE void minimise();
  Q_INVOKABLE void dismissNotice();
  // A row of the other calls: "switch", "decline", "hold-answer", "end-answer".
  Q_INVOKABLE void otherCallAction(const QString& callId, const QString& action);
  // The keyboard; true when the key was used.
  Q_INVOKABLE bool handleKey(const QString& text, int key, int modifiers, bool inTextField);

  // Sheets.
  Q_INVOKABLE void openSheet(const QString& name);
  Q_INVOKABLE void closeSheet();
  Q_INVOKABLE QString setTransferTarget(const QString& text);
  Q_INVOKABLE void transferBlind();
  Q_INVOKABLE void sendKey(const QString& key, bool longPress = false);
  Q_INVOKABLE void chooseRow(const QString& key);
  Q_INVOKABLE void setAddQuery(const QString& text);
  Q_INVOKABLE void setAddTab(const QString& tab);
  Q_INVOKABLE void addSelectedCalls();
  // The add sheet's end button of a live call.
  Q_INVOKABLE void endAddSheetCall(const QString& callId);
  Q_INVOKABLE void cameraPromptTurnOn();
  Q_INVOKABLE void cameraPromptNotNow();
  // The camera of the shown call, from its button or the video key: off when on; else on after
  // the camera check when video is offered for the call, or the reason told when it is not.
  Q_INVOKABLE void toggleVideo();
  // The refused camera's dialog: the system's page where it is allowed again.
  Q_INVOKABLE void openCameraSettings();
  // The keypad's key size and gaps for this width (<= 0: unbounded) and window height.
  Q_INVOKABLE QVariantMap keypadSizes(double width, double windowHeight) const;

  const std::optional<CallInfo>& shownCall() const { return shown_; }
  void setClock(const platform::Clock* clock) { clock_ = clock; }

 signals:
  void changed();
  void ticked();
  void micLevelChanged();
  // A toast under its key (one at a time per key).
  void keyedToast(const QString& message, const QString& key);
  // The camera may not be used: the screen's dialog says so.
  void cameraDenied();

 protected:
  void onStart() override;

 private:
  void refresh();
  void rebuildControls();
  void rebuildOtherCalls();
  void rebuildSheetRows();
  void rebuildRoster();
  void setNotice(CallNoticeState notice);
  void runFeature(QCoro::Task<void> task);
  CallUiTexts texts() const;
  QList<CallInfo> calls() const;
  std::shared_ptr<CallFeatureActions> features() const;
  std::shared_ptr<AudioOutputSource> outputs() const;
  std::shared_ptr<captions::CaptionsController> captionsController() const;
  void bump();
  // Told when the camera check is refused while the screen shows.
  std::function<void()> cameraRefused();
  void followMicLevel();
  void sampleMicLevel();

  std::optional<CallInfo> shown_;
  QList<CallInfo> calls_;
  // Who each call's far end is, looked up once per call in the books and the directory.
  QHash<QString, ShownCaller> callers_;
  CallNoticeState notice_;
  std::optional<QString> parkResult_;
  std::optional<QString> pendingDial_;
  std::optional<QString> actionErrorKey_;
  QString sheet_;
  QString sheetCallId_;
  QString transferTarget_;
  QString sentDigits_;
  QString addQuery_;
  QList<QPair<QString, QString>> addSelection_;  // number -> label, in ticking order
  // The add sheet's colleagues, followed from its first opening.
  void followColleagues();
  // The contacts tab's search for the debounced query (one per query while the sheet is open).
  void searchContacts();
  void dropContactSearches();
  QString addTab_ = QStringLiteral("colleagues");
  QString addDebounced_;
  std::map<QString, platform::Subscription> contactSearches_;
  QHash<QString, QList<AddContact>> contactResults_;  // by query, once read
  bool lineReady_ = false;
  bool colleaguesFollowed_ = false;
  bool colleaguesLoading_ = false;
  QList<contacts::DirectoryEntry> colleagues_;
  QString ownUserId_;
  QHash<QString, AddPick> shownPicks_;  // by number
  int rev_ = 0;
  HeldSince heldSince_;
  QString micCallId_;
  std::optional<double> micLevel_;
  bool sampling_ = false;
  const platform::Clock* clock_ = &platform::systemClock();
  std::unique_ptr<platform::KeyedListModel<CallUiRow>> controls_;
  std::unique_ptr<platform::KeyedListModel<CallUiRow>> otherCalls_;
  std::unique_ptr<platform::KeyedListModel<CallUiRow>> sheetRows_;
  std::unique_ptr<platform::KeyedListModel<CallUiRow>> addOnCall_;
  std::unique_ptr<platform::KeyedListModel<CallUiRow>> roster_;
  int rosterCount_ = 0;
  std::unique_ptr<QObject> moveSheet_;
  CameraPrompts prompts_;
  bool askingCamera_ = false;  // the camera check of a press is running
  CallKeyBindings keys_;
  QMetaObject::Connection captionsChanged_;
};

}  // namespace tarn::call::ui

#pragma once
// CallerBlock: the call screen's caller block (screen.caller in QML) for the shown call: who it
// is (named from the caller lookup once per call), the state line and timer, the quality chip
// and the media notices under it, what the network said of the number, the assistant's
// handover note and which account a ringing call is for. It holds no state of its own: it
// reads the screen's shown call and redraws when the screen does.
// Threading: event loop only.

#include "app/callscreen/call_screen_rules.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace tarn::call::ui {

class CallScreenState;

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

class CallerBlock : public QObject {
  Q_OBJECT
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
  // With two accounts or more signed in: which one the ringing call is for ("" otherwise).
  Q_PROPERTY(QString accountLine READ accountLine NOTIFY changed)

 public:
  explicit CallerBlock(CallScreenState& screen);

  QString callerPopPhase() const;
  QString partyName() const;
  QString remoteNumber() const;
  bool outbound() const;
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
  bool showTimer() const;
  QString timerText() const;
  QString timerLabel() const;
  bool showChip() const;
  CallQualityChip chip() const;
  QString weakHint() const;
  bool reconnecting() const;
  QString reconnectingText() const;
  CallerVerificationBadge verification() const;
  QString handoverNote() const;
  QString remoteMutedText() const;
  // The call goes on without a microphone (none could be opened, or it failed): it sends silence.
  QString noMicrophoneText() const;
  QString accountLine() const;

  // The screen redrew (changed) or its second ticked (the timer).
  void redraw() { emit changed(); }
  void tick() { emit ticked(); }

 signals:
  void changed();
  void ticked();

 private:
  const std::optional<CallInfo>& shown() const;
  CallScreenState& screen_;
};

}  // namespace tarn::call::ui

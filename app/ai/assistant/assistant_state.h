#pragma once
// The assistant hub's state for QML (route "/assistant"): the card (look, state line, switch,
// mode tiles, today's counts, budget warning, lock, pause bar, repainted every 30 s while
// paused), the unavailable view, the links with the unread count. Every change goes through
// the assistant's state holder, one card action at a time (the busy tag); a refused one is told
// as a text key. Also the setup wizard and the voice list with its preview.
// Threading: event loop only.

#include "app/ai/public/assistant_records.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::ai {

class AssistantSettingsState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // "loading", "none" (no assistant on this server or account), "failed", "ready".
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  // "" while the card shows; else the unavailable view's message key.
  Q_PROPERTY(QString unavailableKey READ unavailableKey NOTIFY changed)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  // The AssistantLook member's name: "on", "off", "paused", "overBudget", "unavailable".
  Q_PROPERTY(QString look READ look NOTIFY changed)
  Q_PROPERTY(QString mode READ mode NOTIFY changed)
  Q_PROPERTY(int version READ version NOTIFY changed)
  // Whether the assistant was set up or is on: the switch, picker, counts and pause show.
  Q_PROPERTY(bool setUp READ setUp NOTIFY changed)
  // {key, args, subName, subKey, subArgs}: the card's state line.
  Q_PROPERTY(QVariantMap stateText READ stateText NOTIFY changed)
  // [{wire, key, hintKey, selected, allowed, tappable, busy}] of the offered modes.
  Q_PROPERTY(QVariantList modes READ modes NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  Q_PROPERTY(bool paused READ paused NOTIFY changed)
  // {key, args} of the time left while paused.
  Q_PROPERTY(QVariantMap pausedLeft READ pausedLeft NOTIFY changed)
  Q_PROPERTY(int screened READ screened NOTIFY changed)
  Q_PROPERTY(int messages READ messages NOTIFY changed)
  Q_PROPERTY(int blocked READ blocked NOTIFY changed)
  Q_PROPERTY(bool budgetWarning READ budgetWarning NOTIFY changed)
  Q_PROPERTY(int monthMinutes READ monthMinutes NOTIFY changed)
  Q_PROPERTY(int minutesCap READ minutesCap NOTIFY changed)
  Q_PROPERTY(int unread READ unread NOTIFY changed)
  // The running card action: "switch", "resume", "pause-<wire>", "mode-<wire>", or "".
  Q_PROPERTY(QString busyTag READ busyTag NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // How many times the paused card was repainted by its 30-second tick (for tests and views).
  Q_PROPERTY(int ticks READ ticks NOTIFY changed)
 public:
  explicit AssistantSettingsState(QObject* parent = nullptr);
  QString phase() const { return phase_; }
  QString unavailableKey() const;
  bool enabled() const;
  QString look() const;
  QString mode() const;
  int version() const;
  bool setUp() const;
  QVariantMap stateText() const;
  QVariantList modes() const;
  bool locked() const;
  bool paused() const;
  QVariantMap pausedLeft() const;
  int screened() const;
  int messages() const;
  int blocked() const;
  bool budgetWarning() const;
  int monthMinutes() const;
  int minutesCap() const;
  int unread() const { return unread_; }
  QString busyTag() const { return busyTag_; }
  bool busy() const { return !busyTag_.isEmpty(); }
  int ticks() const { return ticks_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  // Pulled to refresh: the state is loaded again.
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void setEnabled(bool on);
  Q_INVOKABLE void setMode(const QString& wire);
  // "one_hour" or "until_tomorrow".
  Q_INVOKABLE void pause(const QString& span);
  Q_INVOKABLE void resume();

 signals:
  void changed();
  // A refused change: the text key to show ("app.assistant.error_…").
  void notice(const QString& key);

 private:
  // The loaded state as of now (the card's clock), none while there is none.
  std::optional<AssistantState> current() const;
  template <class F>
  void run(const QString& tag, F change);
  QCoro::Task<void> runTask(QCoro::Task<std::optional<QString>> change);
  void follow();

  QString phase_ = QStringLiteral("loading");
  bool started_ = false;
  QString busyTag_;
  int unread_ = 0;
  int ticks_ = 0;
  platform::Timer tick_;  // runs only while paused
  platform::Subscription sub_;
  platform::Subscription unreadSub_;
};

struct AssistantVoiceRow {
  QString id;
  QString name;
  QString language;
  bool operator==(const AssistantVoiceRow&) const = default;
};

// The voices and their preview, for the setup wizard and the customisation's picker.
class AssistantVoicesState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  // The reply is there, available, with voices.
  Q_PROPERTY(bool usable READ usable NOTIFY changed)
  // Roles voiceId, voiceName, language; a preview leaves the rows as they are.
  Q_PROPERTY(QAbstractListModel* voices READ voicesModel CONSTANT)
  Q_PROPERTY(QString defaultVoice READ defaultVoice NOTIFY changed)
  // The first voice's id, "" without voices.
  Q_PROPERTY(QString firstVoice READ firstVoice NOTIFY changed)
  Q_PROPERTY(QString playing READ playing NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
 public:
  explicit AssistantVoicesState(QObject* parent = nullptr);
  bool loaded() const { return loaded_; }
  bool usable() const { return voices_.size() > 0; }
  const QList<AssistantVoiceRow>& voices() const { return voices_.items(); }
  QAbstractListModel* voicesModel() { return &voices_; }
  QString firstVoice() const { return voices_.size() > 0 ? voices_.at(0).id : QString(); }
  QString defaultVoice() const { return defaultVoice_; }
  QString playing() const { return playing_; }
  bool failed() const { return failed_; }
  Q_INVOKABLE void load();
  Q_INVOKABLE void play(const QString& id);

 signals:
  void changed();

 private:
  QCoro::Task<void> loadTask();
  QCoro::Task<void> playTask(QString id, QString language);
  bool loaded_ = false;
  platform::KeyedListModel<AssistantVoiceRow> voices_;
  QString defaultVoice_;
  QString playing_;
  bool failed_ = false;
};

// The setup wizard: style, voice, done.
class AssistantSetupState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int step READ step NOTIFY changed)
  Q_PROPERTY(QString mode READ mode NOTIFY changed)
  Q_PROPERTY(QString voice READ voice NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // The text key of the last failed turn-on, or "".
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // [{wire, key, hintKey, selected, allowed, tappable, busy}].
  Q_PROPERTY(QVariantList modes READ modes NOTIFY changed)
 public:
  explicit AssistantSetupState(QObject* parent = nullptr) : ViewModel(parent) {}
  int step() const { return step_; }
  QString mode() const;
  QString voice() const { return voice_.value_or(QString()); }
  bool busy() const { return busy_; }
  QString error() const { return error_; }
  QVariantList modes() const;
  Q_INVOKABLE void pickMode(const QString& wire);
  Q_INVOKABLE void back();
  Q_INVOKABLE void pickVoice(const QString& id);
  Q_INVOKABLE void turnOn();

 signals:
  void changed();

 private:
  QCoro::Task<void> turnOnTask();
  int step_ = 0;
  int mode_ = 0;  // AssistantMode
  std::optional<QString> voice_;
  bool busy_ = false;
  QString error_;
};

}  // namespace tarn::ai

namespace tarn::ai {

// A template the customisation's sheet offers, by its mode's wire name.
struct AssistantTemplateRow {
  QString wire;
  QString key;
  QString hintKey;
  bool enabled = false;
  bool operator==(const AssistantTemplateRow&) const = default;
};

// The customisation screen (route "/assistant/customise"): each row's value from the assistant's
// state, and each change as one update through the state holder's mutate; its error key comes
// back as a notice, and the shown values stay the server's.
class AssistantCustomiseState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(QString voice READ voice NOTIFY changed)
  Q_PROPERTY(QString persona READ persona NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  // The settings' ring time, else the policy's, held to 0…20.
  Q_PROPERTY(int ringSeconds READ ringSeconds NOTIFY changed)
  Q_PROPERTY(bool colleagues READ colleagues NOTIFY changed)
  Q_PROPERTY(bool disclosure READ disclosure NOTIFY changed)
  Q_PROPERTY(bool disclosureForced READ disclosureForced NOTIFY changed)
  Q_PROPERTY(bool notifyPush READ notifyPush NOTIFY changed)
  // The template sheet's rows, roles wire, labelKey, hintKey, allowed.
  Q_PROPERTY(QAbstractListModel* templates READ templatesModel CONSTANT)
  Q_PROPERTY(bool contactsBusy READ contactsBusy NOTIFY changed)
  // The server's count of fingerprints, -1 while unknown.
  Q_PROPERTY(int contactsCount READ contactsCount NOTIFY changed)
 public:
  explicit AssistantCustomiseState(QObject* parent = nullptr);
  bool ready() const;
  QString voice() const;
  QString persona() const;
  QString note() const;
  int ringSeconds() const;
  bool colleagues() const;
  bool disclosure() const;
  bool disclosureForced() const;
  bool notifyPush() const;
  const QList<AssistantTemplateRow>& templates() const { return templates_.items(); }
  QAbstractListModel* templatesModel() { return &templates_; }
  bool contactsBusy() const { return contactsBusy_; }
  int contactsCount() const { return contactsCount_ ? int(*contactsCount_) : -1; }

  Q_INVOKABLE void start();
  // Each sends one update, unless the value is the current one.
  Q_INVOKABLE void setVoice(const QString& id);
  // Trimmed first; an unchanged text sends nothing.
  Q_INVOKABLE void setPersona(const QString& text);
  Q_INVOKABLE void setNote(const QString& text);
  // Resolves `done(bool)` once the update finished (the slider's pending value clears then).
  Q_INVOKABLE void setRingSeconds(double seconds);
  Q_INVOKABLE void setColleagues(bool on);
  Q_INVOKABLE void setDisclosure(bool on);
  Q_INVOKABLE void setNotifyPush(bool on);
  // Straight to the server (no If-Match), then the state is read again.
  Q_INVOKABLE void applyTemplate(const QString& wire);
  // On: the computer's address book as fingerprints; off: the stored set removed.
  Q_INVOKABLE void setContacts(bool on);

 signals:
  void changed();
  void ringSaved();
  // A text key to show as a toast ("app.assistant.error_failed", "app.assistant.template_applied").
  void notice(const QString& key);

 private:
  std::optional<AssistantState> state() const;
  void send(AssistantSettings::Edits edits, bool ring = false);
  QCoro::Task<void> sendTask(AssistantSettings::Edits edits, bool ring);
  QCoro::Task<void> templateTask(QString templateId);
  QCoro::Task<void> countTask();
  QCoro::Task<void> contactsTask(bool on);
  bool contactsBusy_ = false;
  std::optional<qint64> contactsCount_;
  platform::Subscription sub_;
  platform::KeyedListModel<AssistantTemplateRow> templates_;
};

}  // namespace tarn::ai

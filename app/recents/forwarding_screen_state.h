#pragma once
// The forwarding page's editors for QML (ForwardingPage.qml, route "/settings/forwarding"): the
// user's statuses with the form of the selected one (its fields, the target per caller and
// condition with its number, the problems once a save was tried, save and discard), and the
// office-hours link on its own page (withOfficeLink), shown once both the statuses and the link
// have loaded.
// A change of the status list or of the current status starts the editor again; unsaved edits
// of the selected status stay while only its contents change.
// Threading: event loop only.

#include "app/contacts/public/forwarding_editor.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::recents {

// A status or a schedule offered by name; the id "" stands for none.
struct ForwardChoice {
  QString id;
  QString name;
  bool operator==(const ForwardChoice&) const = default;
};

// One rule of the form: where calls of a caller and condition go.
struct ForwardRule {
  QString key, caller, condition;
  QString kind;  // "" for no forwarding
  bool takesNumber = false;
  QString number;
  QString error;  // a text key, "" while none is shown
  bool operator==(const ForwardRule&) const = default;
};

class ForwardingEditorScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // Whether the office-hours link is read with the statuses (its own page); the forwarding page
  // reads only the statuses.
  Q_PROPERTY(bool withOfficeLink READ withOfficeLink WRITE setWithOfficeLink NOTIFY changed)
  // The account is signed in for this device's phone only: nothing is read, the page says so.
  Q_PROPERTY(bool signInNeeded READ signInNeeded NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  // Loaded, but the user has no status to edit.
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(QString currentStatusId READ currentStatusId NOTIFY changed)
  // The notice under the form (a text key, "" for none) and its tone ("success" or "danger").
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString messageTone READ messageTone NOTIFY changed)
  // The quick presets: on flags, whether each is offered, the number forwarded to.
  Q_PROPERTY(bool presetMobileOn READ presetMobileOn NOTIFY changed)
  Q_PROPERTY(bool presetVoicemailOn READ presetVoicemailOn NOTIFY changed)
  Q_PROPERTY(bool presetForwardOn READ presetForwardOn NOTIFY changed)
  Q_PROPERTY(QString presetForwardNumber READ presetForwardNumber NOTIFY changed)
  Q_PROPERTY(bool offersVoicemail READ offersVoicemail NOTIFY changed)
  Q_PROPERTY(bool offersExternal READ offersExternal NOTIFY changed)
  Q_PROPERTY(bool offersMobile READ offersMobile NOTIFY changed)
  // The mobile number on file ("" for none), and whether the typed one was refused.
  Q_PROPERTY(QString mobileOnFile READ mobileOnFile NOTIFY changed)
  Q_PROPERTY(bool mobileInvalid READ mobileInvalid NOTIFY changed)
  // Temporary forwarding: the active one ("" when none: its status name and local end time),
  // else the choices of status and duration ([{minutes, hours}] in the order offered).
  Q_PROPERTY(QString temporaryStatusName READ temporaryStatusName NOTIFY changed)
  Q_PROPERTY(QString temporaryUntil READ temporaryUntil NOTIFY changed)
  Q_PROPERTY(bool temporaryActive READ temporaryActive NOTIFY changed)
  Q_PROPERTY(QString tempStatusId READ tempStatusId NOTIFY changed)
  Q_PROPERTY(int tempMinutes READ tempMinutes NOTIFY changed)
  Q_PROPERTY(QVariantList tempDurations READ tempDurations CONSTANT)
  // The user's statuses (roles choiceId, choiceName).
  Q_PROPERTY(QObject* statuses READ statusesObject CONSTANT)
  Q_PROPERTY(QString selectedStatusId READ selectedStatusId NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString ringTimeout READ ringTimeout NOTIFY changed)
  Q_PROPERTY(QString mobileDelay READ mobileDelay NOTIFY changed)
  Q_PROPERTY(QString mobileNumber READ mobileNumber NOTIFY changed)
  Q_PROPERTY(bool acceptMultipleCalls READ acceptMultipleCalls NOTIFY changed)
  Q_PROPERTY(bool alsoRingMobile READ alsoRingMobile NOTIFY changed)
  Q_PROPERTY(bool mobileConfirm READ mobileConfirm NOTIFY changed)
  // The voicemail greeting's wire text, "" while the server picks it; the choices, "" first.
  Q_PROPERTY(QString voicemailGreeting READ voicemailGreeting NOTIFY changed)
  Q_PROPERTY(QStringList greetings READ greetings CONSTANT)
  // The rules of internal and of external callers in key order (roles ruleKey, caller, condition,
  // kind, takesNumber, number, error); a change of the form changes only the rows it touches, so
  // they keep the keyboard.
  Q_PROPERTY(QObject* internalRules READ internalRulesObject CONSTANT)
  Q_PROPERTY(QObject* externalRules READ externalRulesObject CONSTANT)
  // The kinds offered, "" (no forwarding) first.
  Q_PROPERTY(QStringList targetKinds READ targetKinds CONSTANT)
  // Text keys of the field problems, "" while none is shown.
  Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
  Q_PROPERTY(QString ringTimeoutError READ ringTimeoutError NOTIFY changed)
  Q_PROPERTY(QString mobileDelayError READ mobileDelayError NOTIFY changed)
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  // The office-hours link: the schedules offered and the statuses, each after an entry with the
  // id "" for none (roles choiceId, choiceName).
  Q_PROPERTY(QObject* schedules READ schedulesObject CONSTANT)
  Q_PROPERTY(QObject* statusChoices READ statusChoicesObject CONSTANT)
  Q_PROPERTY(bool officeEnabled READ officeEnabled NOTIFY changed)
  Q_PROPERTY(QString scheduleId READ scheduleId NOTIFY changed)
  Q_PROPERTY(QStringList officeStates READ officeStates CONSTANT)
  Q_PROPERTY(bool officeDirty READ officeDirty NOTIFY changed)
  Q_PROPERTY(bool officeSaving READ officeSaving NOTIFY changed)
  Q_PROPERTY(bool officeLinked READ officeLinked NOTIFY changed)
  // The office-hours page's notice: a text key ("" for none), and whether it tells of success.
  Q_PROPERTY(QString officeMessage READ officeMessage NOTIFY changed)
  Q_PROPERTY(bool officeMessageOk READ officeMessageOk NOTIFY changed)

 public:
  explicit ForwardingEditorScreenState(QObject* parent = nullptr);
  ~ForwardingEditorScreenState() override;

  bool loading() const { return loading_; }
  bool loadFailed() const { return failed_; }
  bool ready() const { return editor_.has_value() && (!withOfficeLink_ || office_.has_value()); }
  bool withOfficeLink() const { return withOfficeLink_; }
  bool signInNeeded() const { return signInNeeded_; }
  void setWithOfficeLink(bool on);
  QObject* statusesObject() { return statuses_.get(); }
  platform::KeyedListModel<ForwardChoice>& statuses() { return *statuses_; }
  QString selectedStatusId() const { return editor_ ? editor_->selectedStatusId() : QString(); }
  QString name() const { return editor_ ? editor_->nameField : QString(); }
  QString ringTimeout() const { return editor_ ? editor_->ringTimeoutField : QString(); }
  QString mobileDelay() const { return editor_ ? editor_->mobileDelayField : QString(); }
  QString mobileNumber() const { return editor_ ? editor_->mobileNumberField : QString(); }
  bool acceptMultipleCalls() const { return editor_ && editor_->form.acceptMultipleCalls; }
  bool alsoRingMobile() const { return editor_ && editor_->form.alsoRingMobile; }
  bool mobileConfirm() const { return editor_ && editor_->form.mobileConfirm; }
  QString voicemailGreeting() const {
    return editor_ ? editor_->form.voicemailGreeting.value_or(QString()) : QString();
  }
  QStringList greetings() const {
    return {QString(), QStringLiteral("unavailable"), QStringLiteral("busy"), QStringLiteral("away")};
  }
  Q_INVOKABLE void setGreeting(const QString& wire);
  QObject* internalRulesObject() { return internalRules_.get(); }
  QObject* externalRulesObject() { return externalRules_.get(); }
  // The rules of "internal" or "external" callers.
  const platform::KeyedListModel<ForwardRule>& rulesOf(const QString& caller) const {
    return caller == u"internal" ? *internalRules_ : *externalRules_;
  }
  QStringList targetKinds() const;
  QString nameError() const { return shownProblem(QStringLiteral("name")); }
  QString ringTimeoutError() const { return shownProblem(QStringLiteral("ringTimeout")); }
  QString mobileDelayError() const { return shownProblem(QStringLiteral("mobileDelay")); }
  bool dirty() const { return editor_ && editor_->changed(); }
  bool saving() const { return saving_; }
  QObject* schedulesObject() { return schedules_.get(); }
  platform::KeyedListModel<ForwardChoice>& schedules() { return *schedules_; }
  QObject* statusChoicesObject() { return statusChoices_.get(); }
  platform::KeyedListModel<ForwardChoice>& statusChoices() { return *statusChoices_; }
  bool officeEnabled() const { return office_ && office_->enabled; }
  QString scheduleId() const { return office_ ? office_->scheduleId.value_or(QString()) : QString(); }
  QStringList officeStates() const { return kOfficeStates; }
  bool officeDirty() const { return office_ && officeStart_ && !(*office_ == *officeStart_); }
  bool officeSaving() const { return officeSaving_; }
  bool officeLinked() const { return link_ && link_->schedule.has_value(); }
  QString officeMessage() const { return officeMessage_; }
  bool officeMessageOk() const { return officeMessageOk_; }

  bool empty() const { return !loading_ && !failed_ && editor_ && editor_->state().statuses.isEmpty(); }
  QString currentStatusId() const { return editor_ ? editor_->state().currentStatusId : QString(); }
  QString message() const { return editor_ ? editor_->message.value_or(QString()) : QString(); }
  QString messageTone() const;
  bool presetMobileOn() const { return editor_ && editor_->form.alsoRingMobile; }
  bool presetVoicemailOn() const { return editor_ && voicemailPresetOn(editor_->form); }
  bool presetForwardOn() const { return editor_ && forwardPresetOn(editor_->form); }
  QString presetForwardNumber() const { return editor_ ? forwardPresetNumber(editor_->form) : QString(); }
  bool offersVoicemail() const { return offers(FwdTarget::voicemail); }
  bool offersExternal() const { return offers(FwdTarget::external); }
  bool offersMobile() const { return offers(FwdTarget::mobile); }
  QString mobileOnFile() const { return editor_ ? editor_->state().mobileNumber.value_or(QString()) : QString(); }
  bool mobileInvalid() const { return mobileInvalid_; }
  bool temporaryActive() const { return editor_ && editor_->state().temporary.has_value(); }
  QString temporaryStatusName() const;
  QString temporaryUntil() const;
  QString tempStatusId() const;
  int tempMinutes() const { return tempMinutes_; }
  QVariantList tempDurations() const;

  Q_INVOKABLE void makeCurrent();
  Q_INVOKABLE void togglePresetMobile();
  Q_INVOKABLE void togglePresetVoicemail();
  // On: turns it off and saves; off: asks for the number (askForwardNumber) first.
  Q_INVOKABLE void togglePresetForward();
  // The number the forward-to-number dialog gave.
  Q_INVOKABLE void forwardTo(const QString& number);
  Q_INVOKABLE bool isExternalNumber(const QString& text) const { return recents::isExternalNumber(text); }
  Q_INVOKABLE void setTempStatus(const QString& id);
  Q_INVOKABLE void setTempMinutes(int minutes);
  Q_INVOKABLE void startTemporary();
  Q_INVOKABLE void endTemporary();
  Q_INVOKABLE void saveMobileNumber();
  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void selectStatus(const QString& id);
  // "name", "ringTimeout", "mobileDelay"
  Q_INVOKABLE void setText(const QString& field, const QString& value);
  // "acceptMultipleCalls", "alsoRingMobile", "mobileConfirm"
  Q_INVOKABLE void setFlag(const QString& field, bool value);
  // kind "" for no forwarding
  Q_INVOKABLE void setRuleKind(const QString& key, const QString& kind);
  Q_INVOKABLE void setRuleNumber(const QString& key, const QString& number);
  Q_INVOKABLE void save();
  Q_INVOKABLE void discard();
  Q_INVOKABLE void setOfficeEnabled(bool value);
  Q_INVOKABLE void setSchedule(const QString& id);  // "" for none
  Q_INVOKABLE QString officeStatus(const QString& officeState) const;
  Q_INVOKABLE void setOfficeStatus(const QString& officeState, const QString& statusId);  // "" for none
  Q_INVOKABLE void saveOffice();
  Q_INVOKABLE void removeOffice();

 signals:
  void changed();
  // The statuses or schedules were read again.
  void listsChanged();
  // The toast to show: the text key.
  void notice(const QString& key);
  // The forward preset needs a number: the page asks for one and answers with forwardTo.
  void askForwardNumber();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> saveNow();
  // Runs one status call with the busy flag and the notice, then reads everything again.
  void runStatusAction(std::function<QCoro::Task<contacts::StatusState>(std::shared_ptr<core::ApiClient>)> action);
  // One save's call, then its notice, the other screens told and everything read again.
  template <typename R>
  QCoro::Task<void> runSaveNow(std::function<QCoro::Task<R>(std::shared_ptr<core::ApiClient>)> call);
  void applyPresetAndSave(ForwardingEditorState form);
  void savedSomething();
  bool offers(FwdTarget kind) const;
  QCoro::Task<void> saveOfficeNow();
  QCoro::Task<void> removeOfficeNow();
  void officeDone(std::exception_ptr error);
  void tookLink(OfficeStatusLink link);
  void took(contacts::StatusState state);
  QString shownProblem(const QString& field) const;
  std::shared_ptr<core::ApiClient> api() const;
  QList<ForwardRule> ruleItems() const;
  // The lists from the editor and the link, before the views hear of a change.
  void showLists();

  std::optional<ForwardingProfileEditor> editor_;
  std::unique_ptr<platform::KeyedListModel<ForwardChoice>> statuses_, statusChoices_, schedules_;
  std::unique_ptr<platform::KeyedListModel<ForwardRule>> internalRules_, externalRules_;
  QString viewKey_;
  std::optional<OfficeStatusLink> link_;
  std::optional<OfficeHoursLinkEditor> office_, officeStart_;
  bool loading_ = true;
  bool failed_ = false;
  bool saving_ = false;
  bool officeSaving_ = false;
  bool withOfficeLink_ = false;
  bool signInNeeded_ = false;
  QString officeMessage_;
  bool officeMessageOk_ = false;
  bool mobileInvalid_ = false;
  QString tempStatusId_;
  int tempMinutes_ = 60;
  bool started_ = false;
  int generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::recents

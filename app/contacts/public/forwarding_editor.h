#pragma once
// The forwarding settings' editors. A status (a forwarding profile) is edited one at a time as a
// form made from it: name, ring time-out, several calls at once, ringing the mobile, and one
// target per caller and condition ("internal.always" … "external.not_registered"). The office
// hours link chooses which status applies while the office is open, closed, on a break or on a
// holiday. Choices the server no longer offers are dropped when an editor starts.
//
// Calls (relative to the account's server):
//   PUT /me/statuses/{id}       the status with the form's values, If-Match "v<version>"
//   GET /me/status/schedule     {available_schedules, office, schedule}
//   PUT /me/status/schedule     the link (keys of OfficeHoursLinkEditor::body)
// Threading: event loop only.

#include "app/contacts/my_status.h"
#include "app/core/records/record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

namespace tarn::core {
class ApiClient;
}

namespace tarn::recents {

// The target kinds the editor offers, in the order offered.
enum class FwdTarget { extension, external, mobile, busy, voicemail };
QList<FwdTarget> fwdTargets();
QString fwdTargetWire(FwdTarget kind);  // "extension", …; also the label's key part
std::optional<FwdTarget> fwdTargetOfWire(const QString& wire);
bool fwdTargetTakesNumber(FwdTarget kind);  // extension and external

inline const QStringList kFwdCallers{QStringLiteral("internal"), QStringLiteral("external")};
inline const QStringList kFwdConditions{QStringLiteral("always"), QStringLiteral("not_registered"),
                                        QStringLiteral("busy"), QStringLiteral("no_answer")};
// "caller.condition"; an unknown caller counts as internal, an unknown condition as always.
QString forwardRuleKey(const QString& caller, const QString& condition);
QStringList forwardRuleKeys();  // the eight keys, callers then conditions

struct ForwardTargetChoice {
  std::optional<FwdTarget> kind;  // none: no forwarding for the key
  QString number;
  bool operator==(const ForwardTargetChoice&) const = default;
};
using ForwardRules = QList<std::pair<QString, ForwardTargetChoice>>;  // in first-seen order

struct ForwardingEditorState {
  QString name;
  QString ringTimeoutText;
  bool acceptMultipleCalls = false;
  ForwardRules rules;
  bool alsoRingMobile = false;
  bool mobileConfirm = false;
  QString mobileDelayText;
  std::optional<QString> voicemailGreeting, emoji, presence, clearAfter;
  bool operator==(const ForwardingEditorState&) const = default;

  static ForwardingEditorState fromStatus(const contacts::StatusDefinition& status);
  ForwardTargetChoice choiceOf(const QString& key) const;
  // A choice without a kind removes the key.
  void setChoice(const QString& key, ForwardTargetChoice choice);
};

// A number as dialled: blanks, "-", ".", "(" and ")" removed.
QString stripDialChars(const QString& text);
// 3 to 20 digits after an optional "+", once stripped.
bool isExternalNumber(const QString& text);

// The first problem of a rule's number (stripped first) as a text key, "" when fine: an
// extension is 1 to 16 digits, an external number 3 to 20 digits after an optional "+".
QString forwardNumberProblem(FwdTarget kind, const QString& number);

// The most a mobile may wait before it rings along.
inline constexpr int kMaxMobileDelaySecs = 120;

// The form's problems by field ("name", "ringTimeout", "mobileDelay", and each rule key), as
// text keys; empty when the form can be saved.
QMap<QString, QString> forwardingFormProblems(const ForwardingEditorState& form, const contacts::StatusLimits& limits);

// The kinds a rule may pick: those the server offers, and any kind already in use.
QList<FwdTarget> offeredTargetKinds(const contacts::StatusLimits& limits, const ForwardingEditorState& form);

// The PUT body: the eleven fields of a status's profile, every key written (null for none),
// rules in slot order with numbers stripped. Rules of kinds the editor does not offer are kept
// as they came, so that saving never drops what another client set.
QJsonObject forwardingUpdateBody(const contacts::StatusDefinition& status, const ForwardingEditorState& form);

// The quick presets: every call forwarded to one number (both callers' "always" slots), and
// voicemail after 20 s (both callers' "no_answer" slots with a ring time of "20").
bool forwardPresetOn(const ForwardingEditorState& form);
QString forwardPresetNumber(const ForwardingEditorState& form);                               // "" while off
ForwardingEditorState applyForwardPreset(ForwardingEditorState form, const QString& number);  // "": off
bool voicemailPresetOn(const ForwardingEditorState& form);
ForwardingEditorState applyVoicemailPreset(ForwardingEditorState form, bool on);

// The durations temporary forwarding offers, in minutes.
inline const QList<int> kTemporaryMinutes{30, 60, 120, 240, 480, 1440};

// The text key of a failed status call, by its kind.
QString statusErrorTextKey(contacts::StatusErrorKind kind);

// One editor over the user's statuses; with none, nothing is selected and nothing can be saved.
class ForwardingProfileEditor {
 public:
  explicit ForwardingProfileEditor(contacts::StatusState state);

  // The status ids joined by ",", "|" and the current id: a new editor when it changes.
  static QString viewKey(const contacts::StatusState& state);

  const contacts::StatusState& state() const { return state_; }
  const QString& selectedStatusId() const { return selectedStatusId_; }
  const contacts::StatusDefinition* selectedStatus() const;
  void select(const QString& statusId);
  void resetForm();
  // The same statuses read again (same view key): the form and its fields stay as typed.
  void updateState(contacts::StatusState state) { state_ = std::move(state); }
  // The form differs from the selected status (by the body each would send).
  bool changed() const;

  ForwardingEditorState form;
  QString nameField, ringTimeoutField, mobileDelayField, mobileNumberField;
  QMap<QString, QString> ruleNumberFields;  // made on first use from the form's choice
  bool showErrors = false;
  std::optional<QString> message;

  // The number field of a rule key, made from the form's choice when first asked for.
  QString& ruleNumberField(const QString& key);

 private:
  contacts::StatusState state_;
  QString selectedStatusId_;
};

// PUT with If-Match of the status's version; fails only with StatusError (409 and 412: conflict).
QCoro::Task<contacts::StatusDefinition> saveForwardingStatus(std::shared_ptr<core::ApiClient> api,
                                                             contacts::StatusDefinition status,
                                                             ForwardingEditorState form);

// ---- office hours ----

#define TARN_AVAILABLE_SCHEDULE(F) \
  F(QString, id, "id")             \
  F(QString, name, "name")         \
  F(QString, scope, "scope")
struct AvailableSchedule {
  TARN_RECORD(AvailableSchedule, TARN_AVAILABLE_SCHEDULE)
  TARN_RECORD_JSON(AvailableSchedule)
};

#define TARN_STATUS_SCHEDULE(F)                                   \
  F(std::optional<QString>, breakStatusId, "break_status_id")     \
  F(std::optional<QString>, closedStatusId, "closed_status_id")   \
  F(bool, enabled, "enabled")                                     \
  F(std::optional<QString>, holidayStatusId, "holiday_status_id") \
  F(std::optional<QString>, openStatusId, "open_status_id")       \
  F(std::optional<QString>, scheduleId, "schedule_id")            \
  F(int, version, "version")
struct StatusSchedule {
  TARN_RECORD(StatusSchedule, TARN_STATUS_SCHEDULE)
  TARN_RECORD_JSON(StatusSchedule)
};

#define TARN_OFFICE_STATUS_LINK(F)                                       \
  F(QList<AvailableSchedule>, availableSchedules, "available_schedules") \
  F(std::optional<QJsonObject>, office, "office")                        \
  F(std::optional<StatusSchedule>, schedule, "schedule")
struct OfficeStatusLink {
  TARN_RECORD(OfficeStatusLink, TARN_OFFICE_STATUS_LINK)
  TARN_RECORD_JSON(OfficeStatusLink)
};

// The four office states, in the order shown.
inline const QStringList kOfficeStates{QStringLiteral("open"), QStringLiteral("closed"), QStringLiteral("break"),
                                       QStringLiteral("holiday")};

class OfficeHoursLinkEditor {
 public:
  OfficeHoursLinkEditor(const OfficeStatusLink& link, const QList<contacts::StatusDefinition>& statuses);

  bool enabled = true;
  std::optional<QString> scheduleId;
  std::optional<QString> openStatusId, closedStatusId, breakStatusId, holidayStatusId;
  bool operator==(const OfficeHoursLinkEditor&) const = default;

  // The status of an office state ("open", "closed", "break", "holiday").
  std::optional<QString>& statusOf(const QString& officeState);
  // The PUT body: enabled, the schedule and the four statuses (absent ones left out), and the
  // version of the link it replaces.
  QJsonObject body(int version) const;
};

}  // namespace tarn::recents

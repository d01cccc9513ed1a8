/*
 * Turns a status's call forwarding settings into an editable form, checks the form, and turns it
 * back into the JSON that is sent with PUT. fromStatus flattens the rules into a list keyed
 * "caller.condition", the presets edit that list through setChoice, and forwardingUpdateBody
 * rebuilds the rules from it. changed() and saveForwardingStatus both use that body, so an edit
 * counts only if it alters what would be sent. Saving does not run forwardingFormProblems, so the
 * form has to be checked before it. OfficeHoursLinkEditor does similar work for the link between
 * office hours and statuses.
 */
#include "app/contacts/public/forwarding_editor.h"

#include "app/core/http/api_client.h"
#include "app/core/records/record_io.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonValue>
#include <QtCore/QRegularExpression>

namespace tarn::recents {

TARN_RECORD_DEFINE(AvailableSchedule)
TARN_RECORD_DEFINE(StatusSchedule)
TARN_RECORD_DEFINE(OfficeStatusLink)

namespace {

core::RestGroup groupOf(const std::shared_ptr<core::ApiClient>& api) {
  return core::RestGroup(api->httpClient(), api->baseUrl());
}

// The arguments are taken by value because the coroutine can resume after the caller's own
// variables are gone.
QCoro::Task<QJsonObject> sendTo(std::shared_ptr<core::ApiClient> api, QString method, core::ApiPath path,
                                platform::RequestBody body = {}, core::OptionalPairs headers = {}) {
  core::RestGroup group = groupOf(api);
  platform::RequestOptions request = group.compose(method, path, {}, std::move(body), headers);
  QCoro::Task<platform::Response> sending = group.send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return core::RestGroup::objectOf(reply);
}

QCoro::Task<contacts::StatusDefinition> putStatus(std::shared_ptr<core::ApiClient> api, core::ApiPath path,
                                                  QJsonObject body, core::OptionalPairs headers) {
  QCoro::Task<QJsonObject> sending = sendTo(api, QStringLiteral("PUT"), path, platform::RequestBody(body), headers);
  const QJsonObject reply = co_await std::move(sending);
  co_return contacts::StatusDefinition::fromJson(reply);
}

// Reads one to six digits, with blanks allowed around them: " 20 " gives 20, while "", "-5", "1.5"
// and "1234567" give none. The six-digit cap keeps toInt far from overflow.
std::optional<int> decimal(const QString& text) {
  static const QRegularExpression digits(QStringLiteral("^\\d{1,6}$"));
  if (!digits.match(text.trimmed()).hasMatch()) return std::nullopt;
  return text.trimmed().toInt();
}

// Drops an id that is not among the offered ones, so a deleted schedule or status shows as no
// choice.
std::optional<QString> kept(const std::optional<QString>& id, const QStringList& offered) {
  return id && offered.contains(*id) ? id : std::nullopt;
}

}  // namespace

// offeredTargetKinds keeps this order, and fwdTargetOfWire searches this list. A new kind has to
// be added here as well as in fwdTargetWire, or its rules are treated as unknown.
QList<FwdTarget> fwdTargets() {
  return {FwdTarget::extension, FwdTarget::external, FwdTarget::mobile, FwdTarget::busy, FwdTarget::voicemail};
}

// These words go into the rules that are sent and are matched when rules are read, so they are
// part of the server's format and not display text.
QString fwdTargetWire(FwdTarget kind) {
  switch (kind) {
    case FwdTarget::extension:
      return QStringLiteral("extension");
    case FwdTarget::external:
      return QStringLiteral("external");
    case FwdTarget::mobile:
      return QStringLiteral("mobile");
    case FwdTarget::busy:
      return QStringLiteral("busy");
    case FwdTarget::voicemail:
      return QStringLiteral("voicemail");
  }
  return {};
}

std::optional<FwdTarget> fwdTargetOfWire(const QString& wire) {
  for (FwdTarget t : fwdTargets())
    if (fwdTargetWire(t) == wire) return t;
  return std::nullopt;
}

bool fwdTargetTakesNumber(FwdTarget kind) { return kind == FwdTarget::extension || kind == FwdTarget::external; }

// A caller or condition that is not in its list falls back to the first entry of that list, so the
// key returned is one of forwardRuleKeys().
QString forwardRuleKey(const QString& caller, const QString& condition) {
  const QString c = kFwdCallers.contains(caller) ? caller : kFwdCallers.first();
  const QString w = kFwdConditions.contains(condition) ? condition : kFwdConditions.first();
  return c + u'.' + w;
}

QStringList forwardRuleKeys() {
  QStringList out;
  for (const QString& c : kFwdCallers)
    for (const QString& w : kFwdConditions) out.append(c + u'.' + w);
  return out;
}

// A rule with an unknown target kind is left out of the form; forwardingUpdateBody copies it back
// from the status. When two rules give the same key, the later one wins, because setChoice
// replaces the earlier.
ForwardingEditorState ForwardingEditorState::fromStatus(const contacts::StatusDefinition& status) {
  ForwardingEditorState f;
  for (const QJsonValue& v : status.rules) {
    const QJsonObject rule = v.toObject();
    const QJsonObject target = rule.value(QStringLiteral("target")).toObject();
    const std::optional<FwdTarget> kind = fwdTargetOfWire(target.value(QStringLiteral("kind")).toString());
    if (!kind) continue;
    const QString key =
        forwardRuleKey(rule.value(QStringLiteral("caller")).toString(), rule.value(QStringLiteral("when")).toString());
    // A number stored with a kind that dials none, such as voicemail, is not taken into the form.
    const QString number = fwdTargetTakesNumber(*kind) ? target.value(QStringLiteral("number")).toString() : QString();
    f.setChoice(key, ForwardTargetChoice{kind, number});
  }
  f.name = status.name;
  // No timeout is shown as blank text, which forwardingUpdateBody turns back into null.
  f.ringTimeoutText = status.ringTimeoutSecs ? QString::number(*status.ringTimeoutSecs) : QString();
  f.acceptMultipleCalls = status.acceptMultipleCalls;
  f.alsoRingMobile = status.alsoRingMobile;
  f.mobileConfirm = status.mobileConfirm;
  f.mobileDelayText = QString::number(status.mobileRingDelaySecs);
  f.voicemailGreeting = status.voicemailGreeting;
  f.emoji = status.emoji;
  f.presence = status.presence;
  f.clearAfter = status.clearAfter;
  return f;
}

// A key without an entry gives a choice without a kind, which stands for "no rule" throughout this
// code.
ForwardTargetChoice ForwardingEditorState::choiceOf(const QString& key) const {
  for (const auto& [k, c] : rules)
    if (k == key) return c;
  return {};
}

// Keeps at most one entry per key and stores none without a kind: a choice without a kind removes
// the entry, or does nothing when there is none.
void ForwardingEditorState::setChoice(const QString& key, ForwardTargetChoice choice) {
  for (auto it = rules.begin(); it != rules.end(); ++it)
    if (it->first == key) {
      if (choice.kind)
        it->second = std::move(choice);
      else
        rules.erase(it);
      // Leaving at once matters: after erase the iterator is no longer valid, so the loop must not
      // advance it.
      return;
    }
  if (choice.kind) rules.append({key, std::move(choice)});
}

// Removes blanks, hyphens, dots and round brackets but keeps a plus sign: "+1 (555) 01-00" becomes
// "+15550100".
QString stripDialChars(const QString& text) {
  static const QRegularExpression dial(QStringLiteral("[\\s\\-.()]"));
  return QString(text).remove(dial);
}

// Accepts 3 to 20 digits after an optional plus, counted once the separators are gone: "55-5"
// passes as "555", while "55" does not.
bool isExternalNumber(const QString& text) {
  static const QRegularExpression external(QStringLiteral("^\\+?\\d{3,20}$"));
  return external.match(stripDialChars(text)).hasMatch();
}

// Returns the text key of the problem, or "" when there is none. An extension has 1 to 16 digits
// and no plus; kinds that dial no number have nothing to check.
QString forwardNumberProblem(FwdTarget kind, const QString& number) {
  static const QRegularExpression extension(QStringLiteral("^\\d{1,16}$"));
  if (kind == FwdTarget::extension && !extension.match(stripDialChars(number)).hasMatch())
    return QStringLiteral("app.fwd.err.extension");
  if (kind == FwdTarget::external && !isExternalNumber(number)) return QStringLiteral("app.fwd.err.external");
  return {};
}

// Maps a field name or a rule key to the text key of its problem; an empty map means the form
// passed. Names and rule keys can share the map because a rule key contains a dot.
QMap<QString, QString> forwardingFormProblems(const ForwardingEditorState& form, const contacts::StatusLimits& limits) {
  QMap<QString, QString> out;
  const QString name = form.name.trimmed();
  if (name.isEmpty())
    out.insert(QStringLiteral("name"), QStringLiteral("app.fwd.err.name_empty"));
  else if (limits.maxNameChars > 0 && name.toUcs4().size() > limits.maxNameChars)
    out.insert(QStringLiteral("name"), QStringLiteral("app.fwd.err.name_long"));
  const std::optional<int> ring = decimal(form.ringTimeoutText);
  // Blank text is allowed and means no timeout of its own. Anything else must be a number within
  // the limits, both ends included.
  if (!form.ringTimeoutText.trimmed().isEmpty() &&
      (!ring || *ring < limits.minRingTimeoutSecs || *ring > limits.maxRingTimeoutSecs))
    out.insert(QStringLiteral("ringTimeout"), QStringLiteral("app.fwd.err.ring_timeout"));
  if (form.alsoRingMobile) {
    // The mobile must start ringing before the extension gives up (0: at once).
    const std::optional<int> delay = decimal(form.mobileDelayText);
    // With a blank or unreadable timeout, the delay is measured against the default one. With a
    // timeout of 20, a delay of 20 is refused, while 19 and 0 pass this comparison. A blank delay
    // is a problem too, as decimal gives none for it.
    const int reference = ring.value_or(limits.defaultRingTimeoutSecs);
    if (!delay || *delay > kMaxMobileDelaySecs || (*delay > 0 && *delay >= reference))
      out.insert(QStringLiteral("mobileDelay"), QStringLiteral("app.fwd.err.mobile_delay"));
  }
  for (const QString& key : forwardRuleKeys()) {
    const ForwardTargetChoice choice = form.choiceOf(key);
    const QString problem = choice.kind ? forwardNumberProblem(*choice.kind, choice.number) : QString();
    if (!problem.isEmpty()) out.insert(key, problem);
  }
  return out;
}

// A kind that the form already uses stays on offer even when the limits do not list it, so the
// present choice can still be shown.
QList<FwdTarget> offeredTargetKinds(const contacts::StatusLimits& limits, const ForwardingEditorState& form) {
  QList<FwdTarget> out;
  for (FwdTarget t : fwdTargets()) {
    bool used = false;
    for (const auto& [key, choice] : form.rules) used = used || choice.kind == t;
    if (used || limits.targets.contains(fwdTargetWire(t))) out.append(t);
  }
  return out;
}

// Writes the whole form in a normal shape: text trimmed, separators taken out of numbers, and
// unset values sent as explicit nulls. The status supplies only the rules that the form could not
// hold.
QJsonObject forwardingUpdateBody(const contacts::StatusDefinition& status, const ForwardingEditorState& form) {
  const auto orNull = [](const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); };
  QJsonObject body{{QStringLiteral("clear_after"), orNull(form.clearAfter)},
                   {QStringLiteral("emoji"), orNull(form.emoji)},
                   {QStringLiteral("presence"), orNull(form.presence)},
                   {QStringLiteral("voicemail_greeting"), orNull(form.voicemailGreeting)}};
  body.insert(QStringLiteral("name"), form.name.trimmed());
  const std::optional<int> timeout = decimal(form.ringTimeoutText);
  body.insert(QStringLiteral("ring_timeout_secs"), timeout ? QJsonValue(*timeout) : QJsonValue(QJsonValue::Null));
  body.insert(QStringLiteral("accept_multiple_calls"), form.acceptMultipleCalls);
  body.insert(QStringLiteral("also_ring_mobile"), form.alsoRingMobile);
  // While the mobile does not ring along, false and a delay of 0 are sent whatever the form holds.
  // The form keeps its own values, so switching the option back on brings them back.
  body.insert(QStringLiteral("mobile_confirm"), form.alsoRingMobile && form.mobileConfirm);
  body.insert(QStringLiteral("mobile_ring_delay_secs"),
              form.alsoRingMobile ? decimal(form.mobileDelayText).value_or(0) : 0);
  QJsonArray rules;
  // Walking the fixed key list, not form.rules, makes the order of the rules independent of the
  // order of editing. changed() relies on this, since JSON arrays compare by position.
  for (const QString& key : forwardRuleKeys()) {
    const ForwardTargetChoice choice = form.choiceOf(key);
    if (!choice.kind) continue;
    // Splits the key at its first dot: "internal.no_answer" has it at 8, which gives caller
    // "internal" and condition "no_answer".
    const qsizetype dot = key.indexOf(u'.');
    QJsonObject target{
        {QStringLiteral("kind"), fwdTargetWire(*choice.kind)},
        {QStringLiteral("number"), fwdTargetTakesNumber(*choice.kind) ? QJsonValue(stripDialChars(choice.number))
                                                                      : QJsonValue(QJsonValue::Null)}};
    rules.append(QJsonObject{{QStringLiteral("caller"), key.left(dot)},
                             {QStringLiteral("target"), target},
                             {QStringLiteral("when"), key.mid(dot + 1)}});
  }
  // Rules with a target kind unknown here are passed on as they came; without this loop they would
  // be missing from the rules sent.
  for (const QJsonValue& v : status.rules) {
    const QString kind =
        v.toObject().value(QStringLiteral("target")).toObject().value(QStringLiteral("kind")).toString();
    if (!fwdTargetOfWire(kind)) rules.append(v);
  }
  body.insert(QStringLiteral("rules"), rules);
  return body;
}

namespace {
const QString kAlwaysInternal = QStringLiteral("internal.always"), kAlwaysExternal = QStringLiteral("external.always");
const QString kNoAnswerInternal = QStringLiteral("internal.no_answer"),
              kNoAnswerExternal = QStringLiteral("external.no_answer");
}  // namespace

// The preset counts as on when both "always" rules go to an external number. The two numbers are
// not compared; forwardPresetNumber reports the one for internal callers.
bool forwardPresetOn(const ForwardingEditorState& form) {
  return form.choiceOf(kAlwaysInternal).kind == FwdTarget::external &&
         form.choiceOf(kAlwaysExternal).kind == FwdTarget::external;
}

QString forwardPresetNumber(const ForwardingEditorState& form) {
  return forwardPresetOn(form) ? form.choiceOf(kAlwaysInternal).number : QString();
}

// An empty number gives a choice without a kind, so setChoice removes both "always" rules. Other
// rules stay as they are.
ForwardingEditorState applyForwardPreset(ForwardingEditorState form, const QString& number) {
  const ForwardTargetChoice choice =
      number.isEmpty() ? ForwardTargetChoice{} : ForwardTargetChoice{FwdTarget::external, number};
  form.setChoice(kAlwaysInternal, choice);
  form.setChoice(kAlwaysExternal, choice);
  return form;
}

// Compares the text and not its value, so " 20 " matches and "020" does not. Both no-answer rules
// must go to voicemail as well.
bool voicemailPresetOn(const ForwardingEditorState& form) {
  return form.ringTimeoutText.trimmed() == u"20" && form.choiceOf(kNoAnswerInternal).kind == FwdTarget::voicemail &&
         form.choiceOf(kNoAnswerExternal).kind == FwdTarget::voicemail;
}

// Switching off blanks the timeout and removes both no-answer rules, whatever kind they had by
// then.
ForwardingEditorState applyVoicemailPreset(ForwardingEditorState form, bool on) {
  form.ringTimeoutText = on ? QStringLiteral("20") : QString();
  const ForwardTargetChoice choice = on ? ForwardTargetChoice{FwdTarget::voicemail, {}} : ForwardTargetChoice{};
  form.setChoice(kNoAnswerInternal, choice);
  form.setChoice(kNoAnswerExternal, choice);
  return form;
}

// A network failure leaves the switch and shares the general "load failed" text with any value not
// listed.
QString statusErrorTextKey(contacts::StatusErrorKind kind) {
  switch (kind) {
    case contacts::StatusErrorKind::forbidden:
      return QStringLiteral("app.panels.forbidden");
    case contacts::StatusErrorKind::conflict:
      return QStringLiteral("app.panels.conflict");
    case contacts::StatusErrorKind::invalid:
      return QStringLiteral("app.panels.invalid");
    case contacts::StatusErrorKind::outdated:
      return QStringLiteral("app.pbxupdate.needed");
    case contacts::StatusErrorKind::network:
      break;
  }
  return QStringLiteral("app.panels.load_failed");
}

// Starts on the current status, or on the first one when the current id is not in the list. The
// selection must be settled before resetForm, which fills the form from it.
ForwardingProfileEditor::ForwardingProfileEditor(contacts::StatusState state) : state_(std::move(state)) {
  selectedStatusId_ = state_.currentStatusId;
  bool found = false;
  for (const contacts::StatusDefinition& s : state_.statuses) found = found || s.id == selectedStatusId_;
  if (!found && !state_.statuses.isEmpty()) selectedStatusId_ = state_.statuses.first().id;
  mobileNumberField = state_.mobileNumber.value_or(QString());
  resetForm();
}

// Identifies a view by its status ids, their order and the current one, as in "a,b|b". Changes
// inside a status, such as a new name, leave the key as it is.
QString ForwardingProfileEditor::viewKey(const contacts::StatusState& state) {
  QStringList ids;
  for (const contacts::StatusDefinition& s : state.statuses) ids.append(s.id);
  return ids.join(u',') + u'|' + state.currentStatusId;
}

// The pointer leads into state_.statuses, so it must not be kept beyond a change of that list. It
// is null when no status has the selected id.
const contacts::StatusDefinition* ForwardingProfileEditor::selectedStatus() const {
  for (const contacts::StatusDefinition& s : state_.statuses)
    if (s.id == selectedStatusId_) return &s;
  return nullptr;
}

// Edits not yet saved are lost, because the form is filled afresh. An id that is not in the list
// gives an empty form.
void ForwardingProfileEditor::select(const QString& statusId) {
  selectedStatusId_ = statusId;
  resetForm();
}

// The text fields are copies of the form's values and must be refilled with it. The rule number
// fields are only cleared, as ruleNumberField fills each on demand. mobileNumberField belongs to
// no single status and is left alone.
void ForwardingProfileEditor::resetForm() {
  const contacts::StatusDefinition* status = selectedStatus();
  form = status ? ForwardingEditorState::fromStatus(*status) : ForwardingEditorState{};
  nameField = form.name;
  ringTimeoutField = form.ringTimeoutText;
  mobileDelayField = form.mobileDelayText;
  ruleNumberFields.clear();
  showErrors = false;
  message.reset();
}

// The first request for a key copies the number from the form; later ones return the text as
// typed, even if the form's number has changed since. The reference ends when resetForm clears the
// map.
QString& ForwardingProfileEditor::ruleNumberField(const QString& key) {
  auto it = ruleNumberFields.find(key);
  if (it == ruleNumberFields.end()) it = ruleNumberFields.insert(key, form.choiceOf(key).number);
  return *it;
}

// Compares the two bodies, not the raw fields, so retyping "5550100" as "555-0100" is no change.
// Without a selected status there is nothing to save.
bool ForwardingProfileEditor::changed() const {
  const contacts::StatusDefinition* status = selectedStatus();
  if (!status) return false;
  return forwardingUpdateBody(*status, form) !=
         forwardingUpdateBody(*status, ForwardingEditorState::fromStatus(*status));
}

QCoro::Task<contacts::StatusDefinition> saveForwardingStatus(std::shared_ptr<core::ApiClient> api,
                                                             contacts::StatusDefinition status,
                                                             ForwardingEditorState form) {
  const QJsonObject body = forwardingUpdateBody(status, form);
  // If-Match makes the save conditional on the version that was edited, so a status changed
  // elsewhere in the meantime is not overwritten silently.
  const core::OptionalPairs headers{{QStringLiteral("If-Match"), contacts::versionTag(status.version)}};
  const core::ApiPath path = core::ApiPath(QStringLiteral("me/statuses")).id(status.id);
  QCoro::Task<contacts::StatusDefinition> saving = contacts::guardStatusCall<contacts::StatusDefinition>(
      [api, path, body, headers] { return putStatus(api, path, body, headers); });
  co_return co_await std::move(saving);
}

// Keeps only ids that the given lists still contain. A link without a schedule leaves the members
// at their initial values.
OfficeHoursLinkEditor::OfficeHoursLinkEditor(const OfficeStatusLink& link,
                                             const QList<contacts::StatusDefinition>& statuses) {
  QStringList ids;
  for (const contacts::StatusDefinition& s : statuses) ids.append(s.id);
  QStringList schedules;
  for (const AvailableSchedule& s : link.availableSchedules) schedules.append(s.id);
  if (!link.schedule) return;
  const StatusSchedule& s = *link.schedule;
  enabled = s.enabled;
  scheduleId = kept(s.scheduleId, schedules);
  openStatusId = kept(s.openStatusId, ids);
  closedStatusId = kept(s.closedStatusId, ids);
  breakStatusId = kept(s.breakStatusId, ids);
  holidayStatusId = kept(s.holidayStatusId, ids);
}

// Returns a reference, so the caller can set the choice through it. Any state other than the three
// named, "open" included, leads to the open status.
std::optional<QString>& OfficeHoursLinkEditor::statusOf(const QString& officeState) {
  if (officeState == u"closed") return closedStatusId;
  if (officeState == u"break") return breakStatusId;
  if (officeState == u"holiday") return holidayStatusId;
  return openStatusId;
}

// An unset choice is left out of the body, unlike in forwardingUpdateBody, where unset values are
// sent as null.
QJsonObject OfficeHoursLinkEditor::body(int version) const {
  QJsonObject out{{QStringLiteral("enabled"), enabled}, {QStringLiteral("version"), version}};
  const auto put = [&out](const char* key, const std::optional<QString>& v) {
    if (v) out.insert(QLatin1String(key), *v);
  };
  put("schedule_id", scheduleId);
  put("open_status_id", openStatusId);
  put("closed_status_id", closedStatusId);
  put("break_status_id", breakStatusId);
  put("holiday_status_id", holidayStatusId);
  return out;
}

}  // namespace tarn::recents

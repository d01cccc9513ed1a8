/*
 * Checks the editor for call forwarding rules and the link between office hours and statuses. A
 * StatusDefinition becomes a ForwardingEditorState, the form; edits change the form,
 * forwardingFormProblems names what is wrong with it, and forwardingUpdateBody combines form and
 * original status into the JSON to send. ForwardingProfileEditor wraps the form with the raw field
 * texts and the selected status. Rules are held by key, caller and condition joined by a dot, such
 * as external.busy, with one choice per key.
 */
#include "app/contacts/public/forwarding_editor.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::recents;
using tarn::contacts::StatusDefinition;
using tarn::contacts::StatusState;

namespace {

// Has the same shape as a rule in the update body, so one helper serves as input and as expected
// output. The number is null unless given.
QJsonObject rule(const char* caller, const char* when, const char* kind, QJsonValue number = QJsonValue::Null) {
  return QJsonObject{{"caller", caller}, {"target", QJsonObject{{"kind", kind}, {"number", number}}}, {"when", when}};
}

// Goes through fromJson, so the tests start from parsed JSON as the program would. Mobile ringing
// is off, which also turns off the check of the delay and sends 0 for it.
StatusDefinition status(const QString& id, QJsonArray rules = {}, QJsonValue ringTimeout = 25, int mobileDelay = 0) {
  return StatusDefinition::fromJson(QJsonObject{{"accept_multiple_calls", true},
                                                {"also_ring_mobile", false},
                                                {"clear_after", QJsonValue::Null},
                                                {"current", false},
                                                {"effective_presence", "available"},
                                                {"effective_voicemail_greeting", "unavailable"},
                                                {"emoji", QJsonValue::Null},
                                                {"id", id},
                                                {"kind", "custom"},
                                                {"mobile_confirm", false},
                                                {"mobile_ring_delay_secs", mobileDelay},
                                                {"name", "Name of " + id},
                                                {"presence", QJsonValue::Null},
                                                {"ring_timeout_secs", ringTimeout},
                                                {"rules", rules},
                                                {"version", 3},
                                                {"voicemail_greeting", QJsonValue::Null}});
}

StatusState stateOf(QList<StatusDefinition> statuses, const QString& current) {
  StatusState s;
  s.currentStatusId = current;
  s.statuses = std::move(statuses);
  s.mobileNumber = QStringLiteral("+41790000001");
  s.limits.minRingTimeoutSecs = 5;
  s.limits.maxRingTimeoutSecs = 120;
  return s;
}

}  // namespace

TEST(ForwardingEditor, RuleKeysCountUnknownCallersAsInternalAndUnknownConditionsAsAlways) {
  EXPECT_EQ(forwardRuleKey("external", "busy"), QStringLiteral("external.busy"));
  EXPECT_EQ(forwardRuleKey("robot", "no_answer"), QStringLiteral("internal.no_answer"));
  EXPECT_EQ(forwardRuleKey("external", "sometimes"), QStringLiteral("external.always"));
  // Two callers times four conditions; rules are also sent in this order.
  const QStringList keys = forwardRuleKeys();
  ASSERT_EQ(keys.size(), 8);
  EXPECT_EQ(keys.first(), QStringLiteral("internal.always"));
  EXPECT_EQ(keys[1], QStringLiteral("internal.not_registered"));
  EXPECT_EQ(keys.last(), QStringLiteral("external.no_answer"));
}

TEST(ForwardingEditor, FormFromAStatus) {
  // Four rules leave two: the second internal.always overwrites the first, and conference is a
  // kind the form has no choice for. The number 555 is dropped because voicemail takes none.
  const StatusDefinition s = status(
      "st-1",
      QJsonArray{rule("internal", "always", "extension", "201"), rule("external", "busy", "voicemail", "555"),
                 rule("external", "no_answer", "conference"), rule("internal", "always", "external", "+41441234567")},
      QJsonValue::Null, 0);
  const ForwardingEditorState f = ForwardingEditorState::fromStatus(s);
  // A later rule of the same key replaces the choice but keeps its place; unknown kinds go.
  ASSERT_EQ(f.rules.size(), 2);
  EXPECT_EQ(f.rules[0].first, QStringLiteral("internal.always"));
  EXPECT_EQ(f.rules[0].second, (ForwardTargetChoice{FwdTarget::external, "+41441234567"}));
  EXPECT_EQ(f.rules[1].first, QStringLiteral("external.busy"));
  EXPECT_EQ(f.rules[1].second, (ForwardTargetChoice{FwdTarget::voicemail, ""}));
  // A null timeout shows as an empty field, while a delay of 0 is a value and shows as 0.
  EXPECT_EQ(f.ringTimeoutText, QString());
  EXPECT_EQ(f.mobileDelayText, QStringLiteral("0"));
  EXPECT_EQ(f.name, QStringLiteral("Name of st-1"));
  EXPECT_TRUE(f.acceptMultipleCalls);
}

TEST(ForwardingEditor, StartSelectsTheCurrentOrTheFirstAndResetKeepsTheMobileNumber) {
  // No status is called gone, so the editor falls back to the first one, a.
  const StatusState state = stateOf(
      {status("a", QJsonArray{rule("internal", "always", "extension", "201")}), status("b", {}, 40, 12)}, "gone");
  ForwardingProfileEditor editor(state);
  EXPECT_EQ(editor.selectedStatusId(), QStringLiteral("a"));
  EXPECT_EQ(editor.mobileNumberField, QStringLiteral("+41790000001"));
  EXPECT_EQ(editor.ruleNumberField("internal.always"), QStringLiteral("201"));
  EXPECT_EQ(editor.ruleNumberField("external.busy"), QString());
  EXPECT_FALSE(editor.changed());

  // The mobile number belongs to the whole state, not to one status, so it survives select().
  // changed() doesn't look at it either, as the false after the switch shows.
  editor.mobileNumberField = QStringLiteral("+41790000002");
  // The field text and the form value are separate and both are set here; select() reloads them
  // from status b.
  editor.nameField = QStringLiteral("typed");
  editor.form.name = QStringLiteral("typed");
  editor.showErrors = true;
  EXPECT_TRUE(editor.changed());
  editor.select("b");
  EXPECT_EQ(editor.mobileNumberField, QStringLiteral("+41790000002"));
  EXPECT_EQ(editor.nameField, QStringLiteral("Name of b"));
  EXPECT_EQ(editor.ringTimeoutField, QStringLiteral("40"));
  EXPECT_EQ(editor.mobileDelayField, QStringLiteral("12"));
  EXPECT_TRUE(editor.ruleNumberFields.isEmpty());
  EXPECT_FALSE(editor.showErrors);
  EXPECT_FALSE(editor.changed());

  EXPECT_EQ(ForwardingProfileEditor(stateOf({status("a"), status("b")}, "b")).selectedStatusId(), QStringLiteral("b"));
  // Status ids, then the current id. The key uses the id as stored, gone, not the fallback a.
  EXPECT_EQ(ForwardingProfileEditor::viewKey(state), QStringLiteral("a,b|gone"));
}

// An empty problem means the number is accepted; otherwise it is the key of the text to show.
// Voicemail and mobile take no number, so theirs isn't looked at. An extension of 17 digits is too
// long.
TEST(ForwardingEditor, ProblemsOfAForm) {
  struct Case {
    FwdTarget kind;
    const char* number;
    const char* problem;
  } numbers[] = {
      {FwdTarget::extension, "201", ""},
      {FwdTarget::extension, "20a", "app.fwd.err.extension"},
      {FwdTarget::extension, "", "app.fwd.err.extension"},
      {FwdTarget::extension, "12345678901234567", "app.fwd.err.extension"},
      {FwdTarget::external, "+41441234567", ""},
      {FwdTarget::external, "12", "app.fwd.err.external"},
      {FwdTarget::external, "++123", "app.fwd.err.external"},
      {FwdTarget::voicemail, "", ""},
      {FwdTarget::mobile, "whatever", ""},
  };
  for (const auto& c : numbers)
    EXPECT_EQ(forwardNumberProblem(c.kind, QString::fromUtf8(c.number)), QString::fromUtf8(c.problem)) << c.number;

  tarn::contacts::StatusLimits limits;
  limits.minRingTimeoutSecs = 5;
  limits.maxRingTimeoutSecs = 120;
  ForwardingEditorState form = ForwardingEditorState::fromStatus(status("a"));
  EXPECT_TRUE(forwardingFormProblems(form, limits).isEmpty());
  // The four problems come back under separate keys, a rule's under its own rule key, so one
  // doesn't hide another.
  form.name = QStringLiteral("  ");
  form.ringTimeoutText = QStringLiteral("4");
  // Needed for the next line to matter: the delay is checked only while the mobile rings too.
  form.alsoRingMobile = true;
  form.mobileDelayText = QStringLiteral("-1");
  form.setChoice("external.busy", {FwdTarget::extension, "x"});
  const QMap<QString, QString> problems = forwardingFormProblems(form, limits);
  EXPECT_EQ(problems.value("name"), QStringLiteral("app.fwd.err.name_empty"));
  EXPECT_EQ(problems.value("ringTimeout"), QStringLiteral("app.fwd.err.ring_timeout"));
  EXPECT_EQ(problems.value("mobileDelay"), QStringLiteral("app.fwd.err.mobile_delay"));
  EXPECT_EQ(problems.value("external.busy"), QStringLiteral("app.fwd.err.extension"));
  form.ringTimeoutText = QString();  // none: the server's default
  EXPECT_FALSE(forwardingFormProblems(form, limits).contains("ringTimeout"));
}

TEST(ForwardingEditor, TheBodyKeepsRulesTheEditorDoesNotOfferAndDropsNumbersOfKindsWithout) {
  // The form holds only internal.always here; the conference rule lives on in s alone, which is
  // why forwardingUpdateBody needs both.
  const StatusDefinition s = status(
      "a", QJsonArray{rule("internal", "always", "extension", "201"), rule("external", "busy", "conference", "9")});
  ForwardingEditorState form = ForwardingEditorState::fromStatus(s);
  // An empty choice removes the rule, so internal.always is missing from the body.
  form.setChoice("internal.always", {});
  form.setChoice("external.no_answer", {FwdTarget::voicemail, "123"});
  form.ringTimeoutText = QStringLiteral(" 30 ");
  const QJsonObject body = forwardingUpdateBody(s, form);
  EXPECT_EQ(body.value("ring_timeout_secs").toInt(), 30);
  EXPECT_FALSE(body.contains("version"));
  const QJsonArray rules = body.value("rules").toArray();
  ASSERT_EQ(rules.size(), 2) << QJsonDocument(rules).toJson().constData();
  // Rules from the form come first, then those carried over from the status. The typed 123 is
  // replaced by null.
  EXPECT_EQ(rules[0].toObject(), rule("external", "no_answer", "voicemail"));
  EXPECT_EQ(rules[1].toObject(), rule("external", "busy", "conference", "9"));
}

TEST(ForwardingEditor, OfficeHoursStartDropsWhatIsNoLongerOffered) {
  const QList<StatusDefinition> statuses{status("open"), status("closed"), status("lunch")};
  // sch-1 is the only schedule on offer, so another id counts as gone.
  const auto link = [](QJsonValue schedule) {
    return OfficeStatusLink::fromJson(QJsonObject{
        {"available_schedules", QJsonArray{QJsonObject{{"id", "sch-1"}, {"name", "Main"}, {"scope", "company"}}}},
        {"office", QJsonValue::Null},
        {"schedule", schedule}});
  };
  // Without a stored schedule the editor starts enabled, with nothing chosen.
  const OfficeHoursLinkEditor none(link(QJsonValue::Null), statuses);
  EXPECT_TRUE(none.enabled);
  EXPECT_EQ(none.scheduleId, std::nullopt);
  EXPECT_EQ(none.openStatusId, std::nullopt);

  const QJsonObject stored{{"enabled", false},
                           {"version", 4},
                           {"schedule_id", "sch-gone"},
                           {"open_status_id", "open"},
                           {"closed_status_id", "closed"},
                           {"break_status_id", "lunch"},
                           {"holiday_status_id", "deleted"}};
  // sch-gone isn't offered and deleted isn't a status, so both choices are emptied instead of
  // pointing to nothing. The rest, enabled included, is kept as stored.
  OfficeHoursLinkEditor e(link(stored), statuses);
  EXPECT_FALSE(e.enabled);
  EXPECT_EQ(e.scheduleId, std::nullopt);
  EXPECT_EQ(e.openStatusId, QStringLiteral("open"));
  EXPECT_EQ(e.closedStatusId, QStringLiteral("closed"));
  EXPECT_EQ(e.breakStatusId, QStringLiteral("lunch"));
  EXPECT_EQ(e.holidayStatusId, std::nullopt);

  // statusOf returns a reference to the field for that name, so assigning to it edits the editor
  // itself.
  e.statusOf("holiday") = QStringLiteral("closed");
  e.scheduleId = QStringLiteral("sch-1");
  EXPECT_EQ(e.body(4), (QJsonObject{{"enabled", false},
                                    {"version", 4},
                                    {"schedule_id", "sch-1"},
                                    {"open_status_id", "open"},
                                    {"closed_status_id", "closed"},
                                    {"break_status_id", "lunch"},
                                    {"holiday_status_id", "closed"}}));

  const AvailableSchedule schedule{QStringLiteral("s 1"), QStringLiteral("Ünïcode"), QStringLiteral("team")};
  EXPECT_EQ(QJsonDocument(schedule.toJson()).toJson(QJsonDocument::Compact),
            QByteArray(R"({"id":"s 1","name":"Ünïcode","scope":"team"})"));
  // A schedule of the wrong kind under "schedule" is refused.
  EXPECT_ANY_THROW(link(QJsonValue(QStringLiteral("weekly"))));
}

TEST(ForwardingEditor, ValidationOfTheMobileDelayAndTheName) {
  tarn::contacts::StatusLimits limits;
  limits.minRingTimeoutSecs = 5;
  limits.maxRingTimeoutSecs = 300;
  // An empty ring time is measured against this 25: a delay of 24 passes and 25 fails.
  limits.defaultRingTimeoutSecs = 25;
  limits.maxNameChars = 4;
  // While the mobile rings, the delay must be shorter than the ring time and at most 120. With a
  // ring time of 30, 29 passes and 30 fails; with 300 the cap of 120 decides.
  struct Case {
    const char* ring;
    const char* delay;
    bool mobile;
    bool fails;
  } cases[] = {
      {"30", "0", true, false},                             // at once, with any ring time
      {"5", "0", true, false},                              //
      {"30", "29", true, false},                            //
      {"30", "30", true, true},                             // equal to the ring time
      {"300", "121", true, true},                           // over the most a mobile may wait
      {"300", "120", true, false}, {"", "25", true, true},  // held against the default ring time
      {"", "24", true, false},     {"30", "", true, true},  // empty while the mobile rings
      {"30", "", false, false},                             // not checked while the mobile does not ring
      {"30", "x", false, false},
  };
  for (const Case& c : cases) {
    ForwardingEditorState form = ForwardingEditorState::fromStatus(status("a"));
    form.name = QStringLiteral("Ab");
    form.ringTimeoutText = QString::fromUtf8(c.ring);
    form.mobileDelayText = QString::fromUtf8(c.delay);
    form.alsoRingMobile = c.mobile;
    EXPECT_EQ(forwardingFormProblems(form, limits).contains("mobileDelay"), c.fails) << c.ring << " / " << c.delay;
  }
  ForwardingEditorState form = ForwardingEditorState::fromStatus(status("a"));
  // The \U escape takes exactly eight hex digits, so the d after it is a letter of its own.
  // Counting UTF-16 units against the limit of 4 would refuse this name.
  form.name = QString::fromUtf8("ab\U0001F3A7d");  // four code points, five UTF-16 units
  EXPECT_FALSE(forwardingFormProblems(form, limits).contains("name"));
  form.name += u'e';
  EXPECT_EQ(forwardingFormProblems(form, limits).value("name"), QStringLiteral("app.fwd.err.name_long"));
}

TEST(ForwardingEditor, DialCharactersAreStrippedBeforeChecksAndOnTheWire) {
  // Only spacing and punctuation go; letters stay, so +1 555 x is still refused after stripping.
  // isExternalNumber strips by itself, which is why it gets the raw text. Two digits are too few
  // and 21 too many.
  struct Case {
    const char* typed;
    const char* stripped;
    bool external;
  } cases[] = {
      {"+41 (44) 123-45.67", "+41441234567", true},
      {" 0 44\t12 ", "04412", true},
      {"12", "12", false},
      {"123456789012345678901", "123456789012345678901", false},
      {"+1 555 x", "+1555x", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(stripDialChars(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stripped)) << c.typed;
    EXPECT_EQ(isExternalNumber(QString::fromUtf8(c.typed)), c.external) << c.typed;
  }
  EXPECT_EQ(forwardNumberProblem(FwdTarget::extension, "2 01"), QString());
  // Stripping keeps the plus, and an extension may not have one.
  EXPECT_EQ(forwardNumberProblem(FwdTarget::extension, "+201"), QStringLiteral("app.fwd.err.extension"));

  ForwardingEditorState form = ForwardingEditorState::fromStatus(status("a"));
  // The external slot is set first and the internal ones out of order, so the body can't simply
  // repeat the order of the edits.
  form.setChoice("external.always", {FwdTarget::external, "+41 (44) 123-45.67"});
  form.setChoice("internal.busy", {FwdTarget::mobile, "typed for another kind"});
  form.setChoice("internal.always", {FwdTarget::busy, ""});
  form.setChoice("internal.no_answer", {FwdTarget::voicemail, ""});
  const QJsonArray rules = forwardingUpdateBody(status("a"), form).value("rules").toArray();
  // In slot order, whatever the order of the edits; kinds without a number send null.
  ASSERT_EQ(rules.size(), 4);
  EXPECT_EQ(rules[0].toObject(), rule("internal", "always", "busy"));
  EXPECT_EQ(rules[1].toObject(), rule("internal", "busy", "mobile"));
  EXPECT_EQ(rules[2].toObject(), rule("internal", "no_answer", "voicemail"));
  EXPECT_EQ(rules[3].toObject(), rule("external", "always", "external", "+41441234567"));
}

TEST(ForwardingEditor, TheBodyWritesEveryKeyAndCarriesUnknownValues) {
  // A delay of 15 and a confirmation are stored, but the mobile doesn't ring: the first body must
  // send 0 and false instead.
  StatusDefinition s = status("a", {}, QJsonValue::Null, 15);
  s.mobileConfirm = true;
  s.clearAfter = QStringLiteral("next_full_moon");  // a value this client does not know
  ForwardingEditorState form = ForwardingEditorState::fromStatus(s);
  const QJsonObject body = forwardingUpdateBody(s, form);
  // Comparing the whole text catches a missing, extra or renamed key. QJsonObject keeps its keys
  // sorted, so the order is fixed.
  EXPECT_EQ(QJsonDocument(body).toJson(QJsonDocument::Compact),
            QByteArray(R"({"accept_multiple_calls":true,"also_ring_mobile":false,"clear_after":"next_full_moon",)"
                       R"("emoji":null,"mobile_confirm":false,"mobile_ring_delay_secs":0,"name":"Name of a",)"
                       R"("presence":null,"ring_timeout_secs":null,"rules":[],"voicemail_greeting":null})"));
  // Switching it on brings back the stored 15 and the confirmation, which the first body left out
  // without losing them.
  form.alsoRingMobile = true;
  const QJsonObject ringing = forwardingUpdateBody(s, form);
  EXPECT_TRUE(ringing.value("mobile_confirm").toBool());
  EXPECT_EQ(ringing.value("mobile_ring_delay_secs").toInt(), 15);
}

TEST(ForwardingEditor, Presets) {
  ForwardingEditorState form = ForwardingEditorState::fromStatus(status("a"));
  EXPECT_FALSE(forwardPresetOn(form));
  // The preset returns a changed form and writes the number into both always slots.
  form = applyForwardPreset(form, "+41441234567");
  EXPECT_TRUE(forwardPresetOn(form));
  EXPECT_EQ(forwardPresetNumber(form), QStringLiteral("+41441234567"));
  form.setChoice("external.always", {FwdTarget::voicemail, ""});
  EXPECT_FALSE(forwardPresetOn(form)) << "both callers' always slots are needed";
  EXPECT_EQ(forwardPresetNumber(form), QString());
  // An empty number clears both always slots, also the voicemail choice just set there.
  form = applyForwardPreset(form, "");
  EXPECT_EQ(form.choiceOf("internal.always"), ForwardTargetChoice{});
  EXPECT_EQ(form.choiceOf("external.always"), ForwardTargetChoice{});

  // On means voicemail in the no_answer slots together with a ring time of 20; the steps below
  // break one part at a time.
  form = applyVoicemailPreset(form, true);
  EXPECT_TRUE(voicemailPresetOn(form));
  EXPECT_EQ(form.ringTimeoutText, QStringLiteral("20"));
  form.ringTimeoutText = QStringLiteral("020");
  // The text is compared, not its value: 020 is also 20 but isn't what the preset writes.
  EXPECT_FALSE(voicemailPresetOn(form));
  form = applyVoicemailPreset(form, true);
  form.setChoice("internal.no_answer", {});
  EXPECT_FALSE(voicemailPresetOn(form));
  // Switching off clears the ring time as well, which then means the server's default.
  form = applyVoicemailPreset(form, false);
  EXPECT_EQ(form.ringTimeoutText, QString());
  EXPECT_EQ(form.choiceOf("external.no_answer"), ForwardTargetChoice{});
}

TEST(ForwardingEditor, OfferedKindsAndErrorTexts) {
  tarn::contacts::StatusLimits limits;
  // The limits name voicemail first, but the result follows the editor's own order.
  limits.targets = QStringList{"voicemail", "extension"};
  ForwardingEditorState form = ForwardingEditorState::fromStatus(status("a"));
  EXPECT_EQ(offeredTargetKinds(limits, form), (QList<FwdTarget>{FwdTarget::extension, FwdTarget::voicemail}));
  form.setChoice("internal.busy", {FwdTarget::busy, ""});  // no longer offered, but in use
  // busy takes its place between the two, not at the end. Without it the list would lack the kind
  // a rule is using.
  EXPECT_EQ(offeredTargetKinds(limits, form),
            (QList<FwdTarget>{FwdTarget::extension, FwdTarget::busy, FwdTarget::voicemail}));
  using K = tarn::contacts::StatusErrorKind;
  EXPECT_EQ(statusErrorTextKey(K::conflict), QStringLiteral("app.panels.conflict"));
  EXPECT_EQ(statusErrorTextKey(K::outdated), QStringLiteral("app.pbxupdate.needed"));
  EXPECT_EQ(statusErrorTextKey(K::network), QStringLiteral("app.panels.load_failed"));

  // A user without any status: nothing is selected, nothing changes.
  ForwardingProfileEditor none(stateOf({}, "st-1"));
  EXPECT_EQ(none.selectedStatus(), nullptr);
  EXPECT_FALSE(none.changed());
}

// The rules of the user's status, presence privacy, the do-not-disturb mirror and the contact
// books that need no server: decoding, request bodies, failure mapping and the form checks.
#include "app/contacts/contact_screens.h"
#include "app/contacts/my_status.h"
#include "app/contacts/status_screens.h"
#include "app/contacts/status_settings.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/http/http_types.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

using namespace tarn::contacts;

namespace {

// Feeds hand-built JSON and literal values into the status, privacy, contact and device rules,
// then compares the decoded records, request bodies and error kinds with fixed expectations.
// Status fixtures build on each other: one definition object, a state object that lists several,
// and a decoded StatusState that a test may then alter through its fields. Failures come either as
// ready-made exception pointers or as coroutines that throw when run. Tests share helpers but no
// mutable state, so their order does not matter.
QJsonObject def(const QString& id, const QString& kind, const QString& presence = QStringLiteral("available")) {
  // The name derives from the id, so "c" gives "c-name", which the row test reads back. The
  // clear_after key is left out, and tests that need it insert it.
  return QJsonObject{{"accept_multiple_calls", true},
                     {"also_ring_mobile", false},
                     {"current", false},
                     {"effective_presence", presence},
                     {"effective_voicemail_greeting", "busy"},
                     {"id", id},
                     {"kind", kind},
                     {"mobile_confirm", false},
                     {"mobile_ring_delay_secs", 5},
                     {"name", id + "-name"},
                     {"ring_timeout_secs", 20},
                     {"rules", QJsonArray{QJsonObject{{"caller", "internal"}, {"when", "busy"}}}},
                     {"version", 3}};
}

// One id fills both current_status_id and the in_force block. The extension and temporary keys are
// absent on purpose, because the decoding test expects both to come out empty.
QJsonObject stateJson(const QJsonArray& statuses, const QString& current) {
  return QJsonObject{{"current_status_id", current},
                     {"in_force", QJsonObject{{"source", "chosen"}, {"status_id", current}}},
                     {"limits", QJsonObject{{"default_ring_timeout_secs", 20},
                                            {"max_name_chars", 60},
                                            {"max_ring_timeout_secs", 90},
                                            {"max_statuses", 10},
                                            {"min_ring_timeout_secs", 5},
                                            {"targets", QJsonArray{"voicemail"}}}},
                     {"statuses", statuses}};
}

// The order matters to the tests: "w1" and "w2" are both away so that picking the first of a kind
// can be checked, and the row checks rely on "d", "l" and "c" sitting at indexes 3, 4 and 5.
StatusState sample(const QString& current = QStringLiteral("a")) {
  return StatusState::fromJson(stateJson(QJsonArray{def("a", "available"), def("w1", "away"), def("w2", "away"),
                                                    def("d", "dnd"), def("l", "lunch"), def("c", "custom", "busy")},
                                         current));
}

TEST(StatusRecords, DecodesOptionalPartsAndRefusesAMissingRequiredOne) {
  const StatusState s = sample();
  EXPECT_FALSE(s.extension.has_value());
  EXPECT_FALSE(s.temporary.has_value());
  EXPECT_EQ(s.statuses.size(), 6);
  QJsonObject noLimits = stateJson({}, "a");
  // Unlike the two optional parts above, limits has no fallback: a state without it must raise
  // DecodeError.
  noLimits.remove("limits");
  EXPECT_THROW(StatusState::fromJson(noLimits), tarn::core::DecodeError);
}

// rethrowAsStatusError must throw a StatusError for whatever it is given, including timeouts and
// decoding errors, so callers have one type to catch.
TEST(StatusRecords, TheGuardMapsEveryFailureToOneKind) {
  using tarn::platform::HttpException;
  using tarn::platform::HttpFailureKind;
  // Fills both the raw bytes and the parsed data. An empty body parses to an empty object, which
  // is why those cases expect no code.
  const auto failure = [](int status, QByteArray body) {
    tarn::platform::Response r;
    r.statusCode = status;
    r.bytes = body;
    r.data = QJsonDocument::fromJson(body).object();
    return std::make_exception_ptr(HttpException(HttpFailureKind::badResponse, {}, r));
  };
  // A null "code" falls back to the "error" text, so the 409 case yields "taken". Both 409 and 412
  // count as a conflict, while a 500, a timeout and a decoding error all end up as network.
  const struct {
    std::exception_ptr error;
    StatusErrorKind kind;
    std::optional<QString> code;
  } cases[] = {
      {failure(412, R"({"code":"VELK-STALE"})"), StatusErrorKind::conflict, QStringLiteral("VELK-STALE")},
      {failure(409, R"({"code":null,"error":"taken"})"), StatusErrorKind::conflict, QStringLiteral("taken")},
      {failure(404, ""), StatusErrorKind::outdated, std::nullopt},
      {failure(422, R"({"code":"VELK-BAD"})"), StatusErrorKind::invalid, QStringLiteral("VELK-BAD")},
      {failure(403, ""), StatusErrorKind::forbidden, std::nullopt},
      {failure(500, ""), StatusErrorKind::network, std::nullopt},
      {std::make_exception_ptr(HttpException(HttpFailureKind::receiveTimeout, {})), StatusErrorKind::network,
       std::nullopt},
      {std::make_exception_ptr(tarn::core::DecodeError("bad")), StatusErrorKind::network, std::nullopt},
  };
  for (const auto& c : cases) {
    try {
      rethrowAsStatusError(c.error);
      // Reached when the call returns normally. An exception of another type passes the catch
      // below and fails the test as well.
      FAIL() << "no StatusError";
    } catch (const StatusError& e) {
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.code, c.code);
    }
  }
}

TEST(StatusRecords, PresenceMirrorBodies) {
  const QDateTime until(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
  // Turns an empty optional into "none", so one string comparison covers both the body and the
  // decision to send nothing. QJsonObject keeps its keys sorted, which makes the compact text
  // predictable.
  const auto body = [&](const QJsonObject& d, bool withUntil) {
    const auto b = presenceMirrorBody(StatusDefinition::fromJson(d), withUntil ? std::optional(until) : std::nullopt);
    return b ? QString::fromUtf8(QJsonDocument(*b).toJson(QJsonDocument::Compact)) : QStringLiteral("none");
  };
  EXPECT_EQ(body(def("d", "dnd"), false), R"({"status":"do_not_disturb"})");
  EXPECT_EQ(body(def("d", "dnd"), true), R"({"status":"do_not_disturb","until":"2026-03-02T10:00:00Z"})");
  // The end time goes out with do not disturb but is dropped for available, even though the caller
  // passed one.
  EXPECT_EQ(body(def("a", "available"), true), R"({"status":"available"})");
  EXPECT_EQ(body(def("s9", "custom"), false), R"({"status":"custom","status_id":"s9"})");
  // Kind "busy" has no mirror body, so nothing is to be sent for it.
  EXPECT_EQ(body(def("x", "busy"), false), "none");
}

TEST(StatusRecords, AnUpdateKeepsWhatTheEditorDoesNotChange) {
  QJsonObject d = def("c", "custom", "busy");
  d.insert("clear_after", "4h");
  // The definition supplies what the arguments do not cover, such as the rules and the ring
  // timeout. An absent argument clears its field: "4h" in the definition becomes null in the body.
  const QJsonObject body =
      statusUpdateBody(StatusDefinition::fromJson(d), "Deep work", std::nullopt, QStringLiteral("away"), std::nullopt);
  // The count includes keys whose value is null. Reading an absent key gives an undefined value,
  // for which isNull() is false, so the null checks below also prove that the keys are there.
  EXPECT_EQ(body.size(), 17);
  EXPECT_EQ(body["rules"], d["rules"]);
  EXPECT_EQ(body["ring_timeout_secs"].toInt(), 20);
  EXPECT_EQ(body["name"].toString(), "Deep work");
  EXPECT_TRUE(body["emoji"].isNull());
  EXPECT_TRUE(body["clear_after"].isNull());
  EXPECT_TRUE(body["voicemail_greeting"].isNull());
  EXPECT_EQ(body["presence"].toString(), "away");
  // A definition of kind "busy" cannot be updated and raises logic_error, so callers have to rule
  // that kind out first.
  EXPECT_THROW(statusUpdateBody(StatusDefinition::fromJson(def("x", "busy")), "x", {}, {}, {}), std::logic_error);
  // The double quotes are part of the tag itself.
  EXPECT_EQ(versionTag(7), "\"v7\"");
}

TEST(StatusRules, InForceDefinitionChipsAndRows) {
  StatusState s = sample(QStringLiteral("c"));
  QList<QuickChipRow> chips = quickChips(s);
  ASSERT_EQ(chips.size(), 3);
  EXPECT_EQ(chips[1].statusId, "w1");  // the first of its kind
  EXPECT_TRUE(chips[2].selected);      // a custom status shown as busy selects do not disturb
  s.temporary = TemporaryStatus{QStringLiteral("l"), QDateTime::currentDateTimeUtc()};
  chips = quickChips(s);
  EXPECT_TRUE(chips[1].selected);  // the temporary lunch wins over the current status
  const QList<StatusRow> rows = statusRows(s);
  ASSERT_EQ(rows.size(), 6);
  // Rows keep the order of the state's list. Index 4 is "l", in force through the temporary status
  // although "c" is still the current one.
  EXPECT_TRUE(rows[4].inForce);
  // A built-in kind is titled by a translation key, while the custom status below shows its own
  // name.
  EXPECT_EQ(rows[3].titleKey, "app.team.status.do_not_disturb");
  EXPECT_EQ(rows[5].title, "c-name");
  // Lunch lights up the away chip when there is one but gets no chip of its own, so a list holding
  // just lunch gives none.
  EXPECT_TRUE(quickChips(StatusState::fromJson(stateJson(QJsonArray{def("l", "lunch")}, "l"))).isEmpty());
}

TEST(StatusRules, ClearAfterEndsAndDurations) {
  const QDateTime sunday(QDate(2026, 3, 1), QTime(9, 15));
  const QDateTime monday(QDate(2026, 3, 2), QTime(9, 15));
  // The week runs through Sunday at 23:59. 1 March 2026 is a Sunday, so the choice ends that same
  // day, whereas from Monday 2 March it ends six days later, on the 8th.
  EXPECT_EQ(*untilForChoice(ClearChoice::week, sunday, {}), QDateTime(QDate(2026, 3, 1), QTime(23, 59)));
  EXPECT_EQ(*untilForChoice(ClearChoice::week, monday, {}), QDateTime(QDate(2026, 3, 8), QTime(23, 59)));
  EXPECT_EQ(*untilForChoice(ClearChoice::today, monday, {}), QDateTime(QDate(2026, 3, 2), QTime(23, 59)));
  EXPECT_EQ(*untilForChoice(ClearChoice::h1, monday, {}), monday.addSecs(3600));
  EXPECT_FALSE(untilForChoice(ClearChoice::never, monday, {}));
  EXPECT_EQ(temporaryDurationSecs(monday.addSecs(5400), monday), 5400);
  // An end already five minutes past is raised to the minimum of 60 seconds instead of giving a
  // negative duration.
  EXPECT_EQ(temporaryDurationSecs(monday.addSecs(-300), monday), 60);
  QJsonObject d = def("c", "custom");
  d.insert("clear_after", "4h");
  EXPECT_EQ(defaultClearChoice(StatusDefinition::fromJson(d)), ClearChoice::h4);
  // "2d" matches no offered choice, so the form falls back to never.
  d.insert("clear_after", "2d");
  EXPECT_EQ(defaultClearChoice(StatusDefinition::fromJson(d)), ClearChoice::never);
}

TEST(StatusRules, EditorChecks) {
  // One visible character made of two code points and three UTF-16 units. With 59 letters before
  // it the text has 60 visible characters but a QString size of 62, so the limit of 60 must not be
  // checked with size().
  const QString plate = QStringLiteral("\U0001F37D\uFE0F");
  // Two code points and four UTF-16 units for one visible character. Four in a row (16 units) are
  // accepted and five (20 units) are refused.
  const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");
  const struct {
    QString text, emoji, key;
  } cases[] = {
      {"   ", "", "app.mystatus.err_text"},
      {QString(59, u'a') + plate, "", ""},
      {QString(61, u'a'), "", "app.mystatus.err_text_long"},
      {"Lunch", "a", "app.mystatus.err_emoji"},
      {"Lunch", "1", "app.mystatus.err_emoji"},
      {"Lunch", plate + " " + plate, "app.mystatus.err_emoji"},
      {"Lunch", thumbs + thumbs + thumbs + thumbs, ""},
      {"Lunch", thumbs + thumbs + thumbs + thumbs + thumbs, "app.mystatus.err_emoji"},
      {"Lunch", "", ""},
  };
  // An empty key means the form is valid.
  for (const auto& c : cases) EXPECT_EQ(validateStatusForm(c.text, c.emoji), c.key) << c.text.toStdString();
}

// Spaces, brackets, dots and hyphens are dropped, while *, # and one leading plus stay. Letters,
// commas, a second plus, a lone plus or more than 32 characters give no number at all, not a
// shortened one.
TEST(StatusRules, CleanDialNumber) {
  const struct {
    std::optional<QString> in;
    std::optional<QString> out;
  } cases[] = {
      {" +41 (44) 123.45-67 ", "+41441234567"},
      {"*72#", "*72#"},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"12a", std::nullopt},
      {"++41", std::nullopt},
      {"1,2", std::nullopt},
      {QString(33, u'1'), std::nullopt},
      {QString(32, u'1'), QString(32, u'1')},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanDialNumber(c.in), c.out) << c.in.value_or("<none>").toStdString();
}

TEST(PresencePrivacyRules, ValidCombinationsAndTheWireForm) {
  using S = PresenceScope;
  // The first field is the status scope and the second the activity scope. Activity may not be
  // visible to a wider circle than the status, so company with department is valid and the reverse
  // is not.
  EXPECT_TRUE((PresencePrivacy{S::company, S::department}.valid()));
  EXPECT_FALSE((PresencePrivacy{S::department, S::company}.valid()));
  EXPECT_TRUE((PresencePrivacy{S::hidden, S::hidden}.valid()));
  EXPECT_FALSE((PresencePrivacy{S::hidden, S::department}.valid()));
  EXPECT_EQ(QJsonDocument(PresencePrivacy{S::department, S::hidden}.toJson()).toJson(QJsonDocument::Compact),
            R"({"activity_scope":"hidden","status_scope":"department"})");
  // An unknown scope word is refused with an exception and not replaced by a default.
  EXPECT_THROW(presencePrivacyFromJson(QJsonObject{{"activity_scope", "hidden"}, {"status_scope", "friends"}}),
               PrivacyError);
}

TEST(ExecutiveRules, StatusChangeBodies) {
  // Absent values are written as explicit nulls, so the body has the same three keys in both
  // cases.
  EXPECT_EQ(QJsonDocument(statusChangeBody(std::nullopt, std::nullopt)).toJson(QJsonDocument::Compact),
            R"({"kind":null,"status_id":null,"temporary":null})");
  EXPECT_EQ(QJsonDocument(statusChangeBody(QStringLiteral("dnd"), std::nullopt)).toJson(QJsonDocument::Compact),
            R"({"kind":"dnd","status_id":null,"temporary":null})");
}

TEST(DeviceDndRules, Decisions) {
  StatusState s = sample(QStringLiteral("a"));
  // The empty middle field means no configured status, so the first dnd one is used. The last
  // field turns on restoring the previous status.
  const DeviceDndConfig on{true, std::nullopt, true};
  // The memo holds the status that was applied and the one to return to: here "d" was set while
  // "a" was current.
  const DeviceDndMemo applied{QStringLiteral("d"), QStringLiteral("a")};
  const struct {
    const char* name;
    DeviceDndConfig config;
    std::optional<DeviceDndMemo> memo;
    bool on;
    QString current;
    // Pairs the status to set with the memo to keep. Switching off expects an empty memo whether
    // or not a status is restored, so a later switch-on starts afresh.
    DeviceDndDecision want;
  } cases[] = {
      {"on: the first dnd status, the previous one kept", on, std::nullopt, true, "a", {"d", applied}},
      {"on while already the target: nothing set",
       on,
       std::nullopt,
       true,
       "d",
       {std::nullopt, DeviceDndMemo{"d", std::nullopt}}},
      {"on with a memo: nothing changes", on, applied, true, "a", {std::nullopt, applied}},
      {"on with a configured status",
       DeviceDndConfig{true, QStringLiteral("l"), true},
       std::nullopt,
       true,
       "a",
       {"l", DeviceDndMemo{"l", "a"}}},
      {"off: the previous status back", on, applied, false, "d", {"a", std::nullopt}},
      {"off after the user changed it: nothing", on, applied, false, "w1", {}},
      {"off without restore: nothing", DeviceDndConfig{true, std::nullopt, false}, applied, false, "d", {}},
      {"off when the previous one was deleted", on, DeviceDndMemo{"d", "gone"}, false, "d", {}},
  };
  for (const auto& c : cases) {
    // Each case overwrites the current id, so nothing carries over from the previous one. The id
    // "gone" is in no listed status, which is how a deleted one is represented.
    s.currentStatusId = c.current;
    EXPECT_EQ(decideDeviceDnd(c.config, c.memo, c.on, s), c.want) << c.name;
  }
  // A fresh container yields a null bridge, so code that reads this provider must allow for null.
  EXPECT_EQ(tarn::platform::ProviderContainer().read(deviceDndBridgeProvider), nullptr);
}

TEST(ContactRules, FailureKindsBodiesAndChecks) {
  const struct {
    int status;
    std::optional<QString> code;
    ContactProblem kind;
  } cases[] = {{403, std::nullopt, ContactProblem::forbidden},
               {409, QStringLiteral("VELK-CONTACT-NUMBER-TAKEN"), ContactProblem::numberTaken},
               {409, QStringLiteral("VELK-CONTACT-LIMIT"), ContactProblem::limit},
               {409, std::nullopt, ContactProblem::changed},
               {412, std::nullopt, ContactProblem::changed},
               {404, std::nullopt, ContactProblem::changed},
               {422, std::nullopt, ContactProblem::invalid},
               {0, std::nullopt, ContactProblem::generic},
               {503, std::nullopt, ContactProblem::generic}};
  // The code matters for a 409: it separates a taken number and a reached limit from a plain
  // conflict, which is treated as changed, like 404 and 412.
  for (const auto& c : cases) EXPECT_EQ(contactProblemOf(c.status, c.code), c.kind) << c.status;
  EXPECT_EQ(contactProblemText(ContactProblem::invalid), "app.contacts.err.phone");

  // The filter compares bare digits, so the plus, brackets, spaces and hyphen all go.
  EXPECT_EQ(numberFilter(QStringLiteral("+41 (44) 000-10 00")), "number:eq:41440001000");
  const QJsonObject body = contactWriteBody({" 555 ", " Ann ", "", "  Acme  ", "", "", ""});
  EXPECT_EQ(body["company"].toString(), "Acme");
  EXPECT_EQ(body["phone"].toString(), "555");
  // An empty field is sent as an empty string, neither null nor left out, so all seven keys are
  // present.
  EXPECT_TRUE(body["notes"].isString());
  EXPECT_EQ(body.size(), 7);

  EXPECT_TRUE(isValidContactNumber("+1 (555) 010-9999"));
  EXPECT_FALSE(isValidContactNumber(QString(21, u'1')));
  EXPECT_FALSE(isValidContactNumber("555-CALL"));
  EXPECT_FALSE(isValidContactNumber(""));
  // A company alone counts as a name, but a lone space does not.
  EXPECT_TRUE(contactHasName({"1", "", "", "Acme", "", "", ""}));
  EXPECT_FALSE(contactHasName({"1", " ", "", "", "", "", ""}));
  // "Acme" fills two fields of this record, and the company line comes back empty, so the same
  // text is not shown twice.
  EXPECT_EQ(contactCompanyLine({ContactBook::company, "1", "Acme", "", "", "Acme", "", "", "", "", 1}), "");
}

}  // namespace

namespace {

TEST(TrayStatusRules, TomorrowAtEightAndTheDoNotDisturbDefinition) {
  const QTimeZone zone("Europe/Zurich");
  struct Case {
    QDateTime now, expected;
  };
  // The cases cross a year end, a short February and a leap day. The 07:00 case shows that eight
  // o'clock still means the next day even when today's has yet to come.
  const QList<Case> cases{
      {QDateTime(QDate(2025, 12, 31), QTime(23, 30), zone), QDateTime(QDate(2026, 1, 1), QTime(8, 0), zone)},
      {QDateTime(QDate(2025, 2, 28), QTime(9, 0), zone), QDateTime(QDate(2025, 3, 1), QTime(8, 0), zone)},
      {QDateTime(QDate(2024, 2, 28), QTime(7, 0), zone), QDateTime(QDate(2024, 2, 29), QTime(8, 0), zone)},
      // The night the clocks go forward still ends at eight the next morning.
      {QDateTime(QDate(2025, 3, 29), QTime(22, 0), zone), QDateTime(QDate(2025, 3, 30), QTime(8, 0), zone)},
  };
  for (const Case& c : cases) EXPECT_EQ(tomorrowAtEight(c.now), c.expected) << c.now.toString().toStdString();

  StatusDefinition d;
  d.kind = QStringLiteral("dnd");
  EXPECT_TRUE(isDndDefinition(d));
  d.kind = QStringLiteral("custom");
  d.presence = QStringLiteral("busy");
  // The kind decides here, not the presence. A custom status shown as busy selects the
  // do-not-disturb chip, yet is not the do-not-disturb definition.
  EXPECT_FALSE(isDndDefinition(d));
}

}  // namespace

namespace {

// Takes the body by value so that the coroutine frame owns its copy. Statuses from 400 up arrive
// as an exception, not as a response.
QCoro::Task<tarn::platform::Response> answering(int status, QJsonObject body) {
  tarn::platform::Response r;
  r.statusCode = status;
  r.data = body;
  if (status >= 400)
    throw tarn::platform::HttpException(tarn::platform::HttpFailureKind::badResponse, {}, r, QStringLiteral("refused"));
  co_return r;
}

QCoro::Task<tarn::platform::Response> unreachable() {
  throw tarn::platform::HttpException(tarn::platform::HttpFailureKind::connectionTimeout, {}, std::nullopt,
                                      QStringLiteral("time-out"));
  // Never reached, but co_return is what makes this function a coroutine. Without it the throw
  // would happen at the call itself, before kindOf enters its try block.
  co_return tarn::platform::Response{};
}

// Runs the request to its end and returns the failure kind, or nothing on success. Exceptions
// other than PrivacyError pass through and fail the test.
std::optional<PrivacyFailureKind> kindOf(QCoro::Task<tarn::platform::Response> request) {
  try {
    tarn::test::runTask(runPresencePrivacyRequest(std::move(request)));
  } catch (const PrivacyError& e) {
    return e.kind;
  }
  return std::nullopt;
}

}  // namespace

TEST(PresencePrivacyRequest, FailuresBecomeTheirKindAndUnknownScopesAreANetworkFailure) {
  const QJsonObject known{{"status_scope", "company"}, {"activity_scope", "hidden"}};
  struct Case {
    int status;
    std::optional<PrivacyFailureKind> want;
  } cases[] = {{422, PrivacyFailureKind::invalid},     {400, PrivacyFailureKind::invalid},
               {403, PrivacyFailureKind::forbidden},   {404, PrivacyFailureKind::unavailable},
               {405, PrivacyFailureKind::unavailable}, {501, PrivacyFailureKind::unavailable},
               {500, PrivacyFailureKind::network},     {200, std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(kindOf(answering(c.status, known)), c.want) << c.status;
  EXPECT_EQ(kindOf(unreachable()), PrivacyFailureKind::network);
  // The request itself succeeds here. The unknown scope "everyone" makes the answer unusable, and
  // that is reported as a network failure, not as invalid.
  EXPECT_EQ(kindOf(answering(200, {{"status_scope", "company"}, {"activity_scope", "everyone"}})),
            PrivacyFailureKind::network);
  const PresencePrivacy read = tarn::test::runTask(runPresencePrivacyRequest(answering(200, known)));
  EXPECT_EQ(read, (PresencePrivacy{PresenceScope::company, PresenceScope::hidden}));
}

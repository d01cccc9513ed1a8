// Screened calls and screening rules: the records as the server sends them (a bad row left out,
// the rest kept), the caller's name and outcome icon, the rules' renumbering, placing and texts,
// then the repository against the stand-in server (paging, the unread filter, read, read-all,
// feedback with its suggested rule, versioned rule saves).
#include "app/ai/assistant/assistant_api.h"
#include "app/ai/assistant/screened_calls_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/numbers/number_format.h"
#include "app/core/records/cursor_page.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn::ai;

namespace {

// Rows and rules are built here as plain values and handed straight to the decoders, text helpers
// and rule functions in the first tests. The ScreenedServer tests put the same rows into the
// server's state and reach them through the repository, then check both the decoded answer and the
// request that was logged. Steps inside one server test build on each other: a count or version
// expected late in a test depends on the reads, marks and saves before it, so they can't be
// reordered freely.
QJsonObject call(const QString& id, bool read = false, const QString& intent = "delivery") {
  return QJsonObject{{"id", id},
                     {"call_id", "c-" + id},
                     {"peer", "+441632960001"},
                     {"peer_name", ""},
                     {"matched_contact", ""},
                     {"intent", intent},
                     {"summary", "Parcel"},
                     {"action_taken", "take_message"},
                     {"connected", false},
                     {"duration_secs", 12.9},
                     {"started_at", "2026-12-28T10:00:00Z"},
                     {"is_read", read},
                     {"feedback", QJsonValue()}};
}

// Pads the number with zeros to 12 decimal digits, so uuid(7) ends in 000000000007 and different
// small numbers give different, well-formed ids.
QString uuid(int i) { return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QChar('0')); }

// The aggregate is filled by position, with the action ahead of the condition, the reverse of the
// parameters here. The four optional fields stay unset so that a test can see what renumbering
// fills in.
AssistantRule rule(const QString& condition, const QString& action = "take_message") {
  return AssistantRule{action, std::nullopt, condition, std::nullopt, std::nullopt, std::nullopt};
}

// Reduces a list to its order, which is what the placing and moving checks compare.
QStringList conditions(const QList<AssistantRule>& rules) {
  QStringList out;
  for (const AssistantRule& r : rules) out << r.condition;
  return out;
}

}  // namespace

TEST(ScreenedRecords, APageKeepsItsGoodRowsAndTheDetailIsStrict) {
  // A missing read flag is not taken as unread: the row is dropped.
  QJsonObject noRead = call(uuid(2));
  noRead.remove("is_read");
  // A length sent as text is not converted to a number, so this row goes too.
  QJsonObject textLength = call(uuid(3));
  textLength.insert("duration_secs", "12");
  // Of five entries two are good. The row without is_read, the one with a text length and the bare
  // 7 make up the three counted in dropped.
  const AssistantSessionsPage page = AssistantSessionsPage::fromJson(
      QJsonObject{{"items", QJsonArray{call(uuid(1)), noRead, textLength, 7, call(uuid(4))}}, {"next_cursor", "c2"}});
  ASSERT_EQ(page.items.size(), 2);
  EXPECT_EQ(page.items[0].id, uuid(1));
  EXPECT_EQ(page.items[1].id, uuid(4));
  EXPECT_EQ(page.dropped, 3);
  // The fraction is cut off, not rounded: 12.9 seconds gives 12.
  EXPECT_EQ(page.items[0].seconds(), 12);
  EXPECT_EQ(page.nextCursor, "c2");
  // A bad row costs one row, but a page with no items list at all is an error, so it can't pass
  // for an empty history.
  EXPECT_THROW(AssistantSessionsPage::fromJson(QJsonObject{{"next_cursor", QJsonValue()}}), tarn::core::DecodeError);

  QJsonObject detail{{"caller_language", "en"},
                     {"confidence", 0.5},
                     {"feedback_action", QJsonValue()},
                     {"flagged_injection", true},
                     {"session", call(uuid(1))},
                     {"turns", 2},
                     {"whisper_result", ""},
                     {"transcript", QJsonArray{QJsonObject{{"who", "bot"}, {"text", "hi"}, {"at_ms", 1500}},
                                               QJsonObject{{"who", "owner"}, {"text", "yes"}, {"at_ms", 61000}}}}};
  const ScreeningDetail d = ScreeningDetail::fromJson(detail);
  // The first line was sent as "bot", a word the model doesn't keep as a speaker: it reads as the
  // caller, while "owner" stays itself.
  EXPECT_EQ(d.transcript[0].speaker(), "caller");
  EXPECT_EQ(d.transcript[1].speaker(), "owner");
  // An empty whisper_result was accepted above, but leaving the key out fails the whole detail.
  detail.remove("whisper_result");
  EXPECT_THROW(ScreeningDetail::fromJson(detail), tarn::core::DecodeError);

  const ScreeningFeedbackResult none =
      ScreeningFeedbackResult::fromJson(QJsonObject{{"session", call(uuid(1))}, {"suggestion", QJsonValue()}});
  EXPECT_FALSE(none.suggestion.has_value());
}

TEST(ScreenedRecords, CallerNamesAndOutcomeIcons) {
  struct Case {
    const char* peerName;
    const char* contact;
    const char* peer;
    std::optional<QString> want;
  };
  // The order of choice is the peer's own name, then the matched contact, then the number. Names
  // are trimmed first, so a name of two spaces counts as blank and "  Ann  " gives "Ann". With all
  // three blank there is no name, and the result is nullopt, not an empty string.
  const Case cases[] = {
      {"  ", "  Ann  ", "+441632960001", QStringLiteral("Ann")},
      {" Bob ", "Ann", "+441632960001", QStringLiteral("Bob")},
      {"", "", "", std::nullopt},
  };
  for (const Case& c : cases) {
    // Starts from a decodable row and overwrites the three fields under test, so the rest is the
    // same in each case.
    ScreenedCall sc = ScreenedCall::fromJson(call(uuid(1)));
    sc.peerName = c.peerName;
    sc.matchedContact = c.contact;
    sc.peer = c.peer;
    EXPECT_EQ(screenedCallerName(sc), c.want) << c.peerName << "/" << c.contact;
  }
  // Both names are blank in the built row, so what remains is the number, formatted as the recents
  // format it.
  ScreenedCall numberOnly = ScreenedCall::fromJson(call(uuid(1)));
  EXPECT_EQ(screenedCallerName(numberOnly), tarn::recents::formatPhoneNumber("+441632960001"));

  // Several actions share one icon, and the last entry shows the fallback: an action the app
  // doesn't know gets "assistant", so a new word from the server still has an icon.
  const QList<std::pair<const char*, const char*>> icons{
      {"ring_me", "ring"},           {"ring_mobile", "ring"},   {"ring_colleague", "colleague"},
      {"take_message", "message"},   {"voicemail", "message"},  {"decline_and_block", "block"},
      {"say_and_hangup", "hangup"},  {"send_sms", "sms"},       {"offer_callback", "callback"},
      {"budget", "budget"},          {"run_flow", "assistant"}, {"caller_left", "assistant"},
      {"something_new", "assistant"}};
  for (const auto& [action, icon] : icons) EXPECT_EQ(outcomeIcon(action), icon) << action;
}

TEST(ScreenedRecords, RowTextsNameTheCallAsItIsSeen) {
  // A fixed time eight hours after the row's start keeps the texts independent of the clock and
  // the day the test runs.
  const QDateTime now = QDateTime::fromString("2026-12-28T18:00:00Z", Qt::ISODate);
  ScreenedCall sc = ScreenedCall::fromJson(call(uuid(1)));
  // A summary of blanks counts as none, so the subtitle falls back to two parts, the intent and
  // the outcome.
  sc.summary = "   ";
  ScreenedCallRowText row = screenedCallRowText(sc, now);
  // Without texts loaded the keys stand for their texts.
  EXPECT_EQ(row.subtitleParts, (QStringList{"app.assistant.intent_delivery", "app.screening.out_take_message"}));
  EXPECT_TRUE(row.accessible.startsWith("app.screening.new, "));
  EXPECT_TRUE(row.accessible.endsWith("app.screening.out_take_message"));
  sc.intent = "undetermined";
  sc.isRead = true;
  sc.summary = " Parcel at the door ";
  row = screenedCallRowText(sc, now);
  // A real summary is trimmed and takes the place of both parts; the outcome is no longer in the
  // subtitle.
  EXPECT_EQ(row.subtitleParts, QStringList{"Parcel at the door"});
  EXPECT_FALSE(row.accessible.startsWith("app.screening.new"));
}

TEST(AssistantRules, RenumberingPlacingAndMoving) {
  // One rule is switched off by hand and the other leaves the flag unset, to tell a kept value
  // from a filled-in one.
  AssistantRule off = rule("vip", "ring_me");
  off.enabled = false;
  const QList<AssistantRule> sent = renumberAssistantRules({rule("intent"), off});
  ASSERT_EQ(sent.size(), 2);
  // Unset arguments go out as empty strings, an unset flag as true, and positions count from 1 in
  // list order.
  EXPECT_EQ(sent[0].toJson(), (QJsonObject{{"action", "take_message"},
                                           {"action_arg", ""},
                                           {"condition", "intent"},
                                           {"condition_arg", ""},
                                           {"enabled", true},
                                           {"position", 1}}));
  EXPECT_EQ(sent[1].enabled, false);
  EXPECT_EQ(sent[1].position, 2);

  struct Place {
    QStringList before;
    QStringList suggested;  // insertBeforeCatchAll
    QStringList added;      // insertBeforeLastCatchAll
  };
  // "any" is the catch-all. In the first row it sits in the middle: a suggested rule goes right
  // before it, at index 1, while an added rule goes to the end, because the last rule is "vip".
  // When "any" is last both give the same place, and without one both append.
  const Place places[] = {
      {{"intent", "any", "vip"}, {"intent", "new", "any", "vip"}, {"intent", "any", "vip", "new"}},
      {{"vip", "any"}, {"vip", "new", "any"}, {"vip", "new", "any"}},
      {{"vip"}, {"vip", "new"}, {"vip", "new"}},
      {{}, {"new"}, {"new"}},
  };
  for (const Place& p : places) {
    QList<AssistantRule> rules;
    for (const QString& c : p.before) rules << rule(c);
    EXPECT_EQ(conditions(insertBeforeCatchAll(rules, rule("new"))), p.suggested) << p.before.join(",").toStdString();
    EXPECT_EQ(conditions(insertBeforeLastCatchAll(rules, rule("new"))), p.added) << p.before.join(",").toStdString();
  }
  const QList<AssistantRule> three{rule("a"), rule("b"), rule("c")};
  EXPECT_EQ(conditions(moveAssistantRule(three, 2, 0)), (QStringList{"c", "a", "b"}));
  // The target is the index in the finished list: moving "a" from 0 to 2 puts it last, not before
  // "c".
  EXPECT_EQ(conditions(moveAssistantRule(three, 0, 2)), (QStringList{"b", "c", "a"}));
  // An index past the end returns the list as it was.
  EXPECT_EQ(conditions(moveAssistantRule(three, 5, 0)), (QStringList{"a", "b", "c"}));
}

TEST(AssistantRules, ConditionAndActionTexts) {
  AssistantRule r = rule("presence");
  r.conditionArg = "away";
  RuleText text = assistantRuleConditionText(r);
  EXPECT_EQ(text.key, "app.assistant.cond_presence");
  // The argument "away" becomes a text key of its own, to be translated before it is put into the
  // sentence.
  EXPECT_EQ(text.args.value("presence"), "app.assistant.presence_away");
  r = rule("specific_number");
  EXPECT_EQ(assistantRuleConditionText(r).args.value("value"), "");
  // For words the app has no text for, known() is false and raw carries the server's word, so the
  // rule can still be shown.
  r = rule("moon_phase", "sing");
  EXPECT_FALSE(assistantRuleConditionText(r).known());
  EXPECT_EQ(assistantRuleConditionText(r).raw, "moon_phase");
  EXPECT_EQ(assistantRuleActionText(r).raw, "sing");
  r = rule("any", "ring_colleague");
  EXPECT_EQ(assistantRuleActionText(r).key, "app.assistant.act_ring_colleague");
  EXPECT_EQ(assistantRuleActionText(r).args.value("value"), "");
  // An unknown condition survives a read and a save unchanged.
  const AssistantRule back = AssistantRule::fromJson(renumberAssistantRules({rule("moon_phase")})[0].toJson());
  EXPECT_EQ(back.condition, "moon_phase");
}

class ScreenedServer : public tarn::test::SignedInServerTest {
 protected:
  std::shared_ptr<AssistantRepository> repo() { return container.read(assistantRepositoryProvider); }
  // Walks the log from its end, so it finds the latest request for exactly this path; the query
  // string is held apart from the path. It returns the whole record, headers and body included, or
  // an empty object when nothing matches.
  QJsonObject lastQuery(const QString& path) {
    const QJsonArray log = server.requests();
    for (qsizetype i = log.size() - 1; i >= 0; --i)
      if (log[i].toObject().value("path").toString() == path) return log[i].toObject();
    return {};
  }
};

TEST_F(ScreenedServer, PagesUnreadReadAndReadAll) {
  QJsonArray sessions;
  // Even numbers are read: of 0 to 34 that makes 18 read and 17 unread, the count the filter must
  // return below.
  for (int i = 0; i < 35; ++i) sessions.append(call(uuid(i), i % 2 == 0));
  server.setState({{"assistant.sessions", sessions}});

  const AssistantSessionsPage first = tarn::test::runTask(repo()->fetchAssistantSessions());
  EXPECT_EQ(lastQuery("/api/v1/me/assistant/sessions").value("query").toString(), "limit=30");
  EXPECT_EQ(first.items.size(), 30);
  ASSERT_TRUE(first.nextCursor.has_value());
  // The first page's cursor fetches the remaining 35 - 30 = 5 rows, and a missing cursor marks the
  // end.
  const AssistantSessionsPage second = tarn::test::runTask(repo()->fetchAssistantSessions(first.nextCursor));
  EXPECT_EQ(second.items.size(), 5);
  EXPECT_FALSE(second.nextCursor.has_value());

  const AssistantSessionsPage unread = tarn::test::runTask(repo()->fetchAssistantSessions({}, {}, true));
  EXPECT_EQ(lastQuery("/api/v1/me/assistant/sessions").value("query").toString(), "unread=true&limit=30");
  EXPECT_EQ(unread.items.size(), 17);

  // Call 1 is odd and so still unread; marking it takes the unread from 17 to 16.
  tarn::test::runTask(repo()->markRead(uuid(1)));
  EXPECT_EQ(tarn::test::runTask(repo()->fetchAssistantSessions({}, {}, true)).items.size(), 16);
  // The answer is the number of calls that changed, 16, not the 35 in the list.
  EXPECT_EQ(tarn::test::runTask(repo()->markAllRead()), 16);
  EXPECT_EQ(tarn::test::runTask(repo()->fetchAssistantSessions({}, {}, true)).items.size(), 0);
  EXPECT_THROW(tarn::test::runTask(repo()->screened(uuid(99))), tarn::platform::HttpException);
  EXPECT_EQ(server.plain("GET", "/api/v1/me/assistant/sessions").status, 401);
  // A limit of zero is refused, not answered with an empty page.
  EXPECT_EQ(server.plain("GET", "/api/v1/me/assistant/sessions?limit=0", {}, server.signIn()).status, 400);
  // The read route takes no "false": a call can't be made unread again through it.
  EXPECT_EQ(
      server.plain("POST", "/api/v1/me/assistant/sessions/" + uuid(1) + "/read", R"({"read": false})", server.signIn())
          .status,
      400);
}

TEST_F(ScreenedServer, FeedbackSuggestsARuleThatGoesBeforeTheCatchAll) {
  server.setState({{"assistant.sessions", QJsonArray{call(uuid(1))}}});
  const ScreeningFeedbackResult correct = tarn::test::runTask(repo()->sendFeedback(uuid(1), "correct", std::nullopt));
  EXPECT_EQ(correct.session.feedback, "correct");
  EXPECT_FALSE(correct.suggestion.has_value());
  // A second verdict on the same call is accepted, and the suggested rule is built from that
  // call's intent, "delivery".
  const ScreeningFeedbackResult wrong = tarn::test::runTask(repo()->sendFeedback(uuid(1), "wrong", "ring_me"));
  ASSERT_TRUE(wrong.suggestion.has_value());
  EXPECT_EQ(wrong.suggestion->condition, "intent");
  EXPECT_EQ(wrong.suggestion->conditionArg, "delivery");
  EXPECT_EQ(
      QJsonDocument::fromJson(
          lastQuery("/api/v1/me/assistant/sessions/" + uuid(1) + "/feedback").value("body_text").toString().toUtf8())
          .object(),
      (QJsonObject{{"should_have", "ring_me"}, {"verdict", "wrong"}}));

  const AssistantRules rules = tarn::test::runTask(repo()->fetchAssistantRules());
  // Insert first, then renumber: positions come from the final order, so the other way round would
  // send a list whose numbers don't match it.
  const QList<AssistantRule> next = renumberAssistantRules(insertBeforeCatchAll(rules.rules, *wrong.suggestion));
  const AssistantRules saved = tarn::test::runTask(repo()->putRules(rules.version, next));
  EXPECT_EQ(conditions(saved.rules), (QStringList{"vip", "reputation_suspect", "intent", "any"}));
  EXPECT_EQ(saved.version, rules.version + 1);
  // The version the list was read at travels in the if-match header, which is how the server can
  // tell a stale save.
  EXPECT_EQ(lastQuery("/api/v1/me/assistant/rules").value("headers").toObject().value("if-match").toString(),
            QString(tarn::core::versionTag(rules.version)));
  // A stale version and a colleague without an extension are refused; the list stays.
  try {
    // The save above raised the version by one, so the same call with the old number must now
    // fail.
    tarn::test::runTask(repo()->putRules(rules.version, next));
    ADD_FAILURE() << "a stale save went through";
  } catch (const tarn::platform::HttpException& e) {
    ASSERT_TRUE(e.response.has_value());
    EXPECT_EQ(e.response->statusCode, 412);
  }
  QList<AssistantRule> colleague = next;
  colleague[0].action = "ring_colleague";
  // A single space stands for a blank extension, so a check for an empty string alone would not
  // catch it.
  colleague[0].actionArg = " ";
  try {
    // Sent with the current version, so the refusal comes from the rule and not from a stale list.
    tarn::test::runTask(repo()->putRules(saved.version, colleague));
    ADD_FAILURE() << "a colleague without an extension went through";
  } catch (const std::exception&) {
    // The code is read from the exception in flight, so this has to stay inside the handler;
    // outside it current_exception() is null.
    EXPECT_EQ(serverErrorCode(std::current_exception()), "VELK-SCREEN-RULE-TARGET");
  }
  EXPECT_EQ(tarn::test::runTask(repo()->fetchAssistantRules()).version, saved.version);
}

// The caller-context lookups: the pure rules (dialable numbers, safe page addresses, what a
// reply shows, when the CRM page opens by itself), and the lookups against the stand-in server
// in a signed-in session on a fake clock (time-outs, the issue tracker's "pending" answers).
#include "app/call/context/caller_context.h"
#include "app/call/context/caller_context_state.h"
#include "app/core/records/cursor_page.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::call;
using platform::Millis;
using test::waitUntil;

namespace {

// Text that is no valid JSON object gives an empty object without any error, so a slip in a
// literal below shows up as a DecodeError or a failed comparison.
QJsonObject parse(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(CallerContextRules, DialableNumbersAndPageAddresses) {
  // Spaces around a number are trimmed, spaces and brackets inside it are not accepted. Three
  // digits are enough and two are not; the last row has 21 digits and is too long.
  const std::pair<const char*, bool> numbers[] = {
      {"+4930123456", true}, {" 5550123 ", true}, {"123", true},        {"12", false},
      {"(555) 0123", false}, {"555 0123", false}, {"sip:201@x", false}, {"123456789012345678901", false},
  };
  for (const auto& [number, dialable] : numbers)
    EXPECT_EQ(isDialableNumber(QString::fromLatin1(number)), dialable) << number;

  // Plain http is kept only for the machine itself, by name or by loopback address in IPv4 or
  // IPv6. Other schemes, a missing host and relative paths give no address at all.
  const std::pair<const char*, bool> urls[] = {
      {"https://crm.example.com/c/1", true},
      {"http://crm.example.com/c/1", false},  // the page would travel in the clear
      {"http://localhost:8080/c/1", true},
      {"http://127.0.0.1/c/1", true},
      {"http://[::1]/c/1", true},
      {"ftp://crm.example.com/c/1", false},
      {"javascript:alert(1)", false},
      {"https:///no-host", false},
      {"/relative/path", false},
      {"", false},
  };
  for (const auto& [url, kept] : urls) EXPECT_EQ(webUrlOrNull(QString::fromLatin1(url)).has_value(), kept) << url;
  EXPECT_FALSE(webUrlOrNull(std::nullopt));
}

TEST(CallerContextRules, RequestBodiesCarryEveryKey) {
  // Unknown values are sent as null and not left out: in a QJsonObject comparison a null entry and
  // a missing key differ. The number goes out trimmed, and true stands for an outgoing call.
  EXPECT_EQ(crmPopRequest(QStringLiteral(" 5550123 "), true),
            parse(R"({"call_id":null,"direction":"outbound","name":null,"number":"5550123"})"));
  EXPECT_EQ(crmPopRequest(QStringLiteral("5550123"), false).value("direction"), QStringLiteral("inbound"));
  EXPECT_EQ(jiraLookupRequest(QStringLiteral(" 5550123")), parse(R"({"email":null,"phone":"5550123"})"));
}

TEST(CallerContextRules, WhatACrmReplyShowsAndWhenItsPageOpens) {
  // A reply that lacks a required key cannot be read.
  EXPECT_THROW(CrmPopReply::fromJson(parse(R"({"contact":{"name":"A","source":"contacts"}})")), core::DecodeError);
  EXPECT_THROW(CrmPopReply::fromJson(parse(R"({"open_on":"ring","contact":{"name":"A"}})")), core::DecodeError);

  // Readable but with nothing to show: neither a contact nor a page. The next reply ends the same
  // way, because its ftp address is dropped first and leaves it just as empty.
  EXPECT_FALSE(toCrmPop(CrmPopReply::fromJson(parse(R"({"open_on":"ring"})"))));
  EXPECT_FALSE(toCrmPop(CrmPopReply::fromJson(parse(R"({"open_on":"ring","open_url":"ftp://x.example/1"})"))));
  // A page without a contact is enough for a pop; its name is then empty, so a view cannot count
  // on having one.
  const auto onlyUrl = toCrmPop(CrmPopReply::fromJson(parse(R"({"open_on":"ring","open_url":"https://x.example/1"})")));
  ASSERT_TRUE(onlyUrl);
  EXPECT_TRUE(onlyUrl->name.isEmpty());
  const auto contact = toCrmPop(CrmPopReply::fromJson(parse(
      R"({"open_on":"answer","contact":{"name":"Dana","company":"Northwind","source":"Acme CRM","url":"http://crm.example/c"}})")));
  ASSERT_TRUE(contact);
  EXPECT_EQ(contact->company, QStringLiteral("Northwind"));
  // Only the address is lost; the contact itself is still shown, as the company above proves.
  EXPECT_FALSE(contact->contactUrl);  // plain http to another host is dropped

  // The columns ring and answer hold the expected result for asking at each of these two moments.
  struct Case {
    const char* openOn;
    bool hasUrl;
    bool ring;
    bool answer;
  };
  // "ring" also opens when asked at the answer, while "answer" does not open during ringing.
  // "RING" matches neither, as the comparison respects case, and without a page nothing opens
  // whatever the word says.
  const Case cases[] = {{"ring", true, true, true},
                        {"answer", true, false, true},
                        {"manual", true, false, false},
                        {"RING", true, false, false},
                        {"ring", false, false, false}};
  for (const Case& c : cases) {
    // Built by hand instead of from a reply, so that the rule is tested apart from the decoding.
    CrmPop pop;
    pop.openOn = QString::fromLatin1(c.openOn);
    if (c.hasUrl) pop.openUrl = QUrl(QStringLiteral("https://crm.example/p"));
    EXPECT_EQ(crmPopShouldOpen(pop, QStringLiteral("ring")), c.ring) << c.openOn;
    EXPECT_EQ(crmPopShouldOpen(pop, QStringLiteral("answer")), c.answer) << c.openOn;
  }
}

TEST(CallerContextRules, EachCallOpensItsPageOnceAndTheKeysStayBounded) {
  // One instance for the whole process, so keys claimed by another test would still be there. It
  // is cleared on entry and again at the end.
  CrmPopOpenedKeys& keys = CrmPopOpenedKeys::instance();
  keys.clearForTest();
  // claim() both asks and records: true goes to the first caller, who may open the page. Later
  // claims for the same call get false, also when they come from the other phase.
  EXPECT_TRUE(keys.claim(QStringLiteral("call-1"), QStringLiteral("5550123"), QStringLiteral("ring")));
  EXPECT_FALSE(keys.claim(QStringLiteral("call-1"), QStringLiteral("5550123"), QStringLiteral("ring")));
  EXPECT_FALSE(keys.claim(QStringLiteral("call-1"), QStringLiteral("5550123"), QStringLiteral("answer")));
  // The answered call's view may claim before the ringing panel: the panel opens nothing after it.
  EXPECT_TRUE(keys.claim(QStringLiteral("call-2"), QStringLiteral("5550125"), QStringLiteral("answer")));
  EXPECT_FALSE(keys.claim(QStringLiteral("call-2"), QStringLiteral("5550125"), QStringLiteral("ring")));
  // Without a call id the number is the key: a second call from it opens nothing.
  EXPECT_TRUE(keys.claim(QString(), QStringLiteral("5550124"), QStringLiteral("answer")));
  EXPECT_FALSE(keys.claim(QString(), QStringLiteral("5550124"), QStringLiteral("answer")));

  // As many new calls as the store can hold push out the older keys. The number may be empty here
  // because the call id alone makes the key.
  for (int i = 0; i < CrmPopOpenedKeys::kMaxKeys; ++i)
    keys.claim(QStringLiteral("later-%1").arg(i), QString(), QStringLiteral("answer"));
  // Keys read "id|phase". The oldest one has gone while the newest, with index kMaxKeys - 1, is
  // still held, so the bound drops from the old end.
  EXPECT_FALSE(keys.contains(QStringLiteral("call-1|ring")));
  EXPECT_TRUE(keys.contains(QStringLiteral("later-%1|answer").arg(CrmPopOpenedKeys::kMaxKeys - 1)));
  keys.clearForTest();
}

TEST(CallerContextRules, WhatTheIssueTrackerAndTheCustomerPanelShow) {
  const auto pop = toJiraPop(JiraLookupReply::fromJson(parse(R"({"state":"ready",
      "customer":{"account_id":"a1","display_name":"Dana"},"organizations":["Northwind","Contoso"],
      "issues":[{"key":"SD-1","summary":"Printer","url":"https://j.example/SD-1","priority":"High",
                 "sla":{"name":"TTR","state":"BREACHED","remaining_ms":12.7}},
                {"key":"SD-2","summary":"Mail","url":"https://j.example/SD-2"}]})")));
  ASSERT_TRUE(pop);
  EXPECT_EQ(pop->organizations, (QStringList{"Northwind", "Contoso"}));
  // Fatal on purpose: the lines below index into the list and dereference the first issue's state.
  ASSERT_EQ(pop->issues.size(), 2);
  // "BREACHED" in capitals is not a known state, and an unknown state falls back to the "ok" text.
  EXPECT_EQ(jiraSlaTextKey(*pop->issues[0].slaState), QStringLiteral("app.jira_pop.sla_ok"));  // case matters
  EXPECT_EQ(jiraSlaTextKey(QStringLiteral("at_risk")), QStringLiteral("app.jira_pop.sla_at_risk"));
  EXPECT_FALSE(pop->issues[1].slaState);
  // "ready" alone is not enough: without customer, issues and organisations there is nothing to
  // show.
  EXPECT_FALSE(toJiraPop(JiraLookupReply::fromJson(parse(R"({"state":"ready","issues":[],"organizations":[]})"))));
  // Here a customer is present, but the "error" state wins and no pop appears.
  EXPECT_FALSE(toJiraPop(JiraLookupReply::fromJson(parse(
      R"({"state":"error","code":"X","customer":{"account_id":"a","display_name":"D"},"issues":[],"organizations":[]})"))));
  // "organizations" is missing. The list may be empty, as in the replies above, but its key has to
  // be there.
  EXPECT_THROW(JiraLookupReply::fromJson(parse(R"({"state":"ready","issues":[]})")), core::DecodeError);
  // The server's delay, cut to whole milliseconds; none, or one too short to wait, gets a floor.
  const std::pair<const char*, qint64> waits[] = {{R"("retry_after_ms":5000.9)", 5000},
                                                  {R"("retry_after_ms":0)", kJiraMinRetryMs},
                                                  {R"("retry_after_ms":-3)", kJiraMinRetryMs},
                                                  {R"("code":"x")", kJiraDefaultRetryMs}};
  // Each field is spliced into the same pending reply. The last row puts "code" where the delay
  // would be, so that reply has no delay and takes the default, not the minimum.
  for (const auto& [field, wait] : waits)
    EXPECT_EQ(jiraRetryWaitMs(JiraLookupReply::fromJson(parse(
                  (QByteArray(R"({"state":"pending","issues":[],"organizations":[],)") + field + "}").constData()))),
              wait)
        << field;

  // A fragment without the outer braces, shared by the two replies below: the first has nothing
  // besides it, the second has a contact, items and open items.
  const char* memory =
      R"("memory":{"calls_analysed":3,"sentiment":"negative","sentiments":[],"summary":"Asked twice","topics":[]})";
  const auto nothing = toCustomerPanelData(CustomerTimeline::fromJson(
      parse((QByteArray(R"({"hidden":[],"items":[],"number":"1","open_items":[],)") + memory + "}").constData())));
  EXPECT_FALSE(nothing);  // a memory alone shows no panel
  const auto full = toCustomerPanelData(CustomerTimeline::fromJson(parse((QByteArray(R"({"hidden":[],"number":"1",
        "contact":{"company":"N","email":"d@n.example","id":"c1","name":"Dana","notes":""},
        "items":[{"at":"2024-01-05T23:30:00Z","channel":"voice","direction":"inbound","has_recording":false,
                  "has_transcript":false,"kind":"call"},
                 {"at":"not a time","channel":"sms","direction":"inbound","has_recording":false,
                  "has_transcript":false,"kind":"sms"}],
        "open_items":[{"at":"t","kind":"task","text":"a"},{"at":"t","kind":"task","text":"b"},
                      {"at":"t","kind":"task","text":"c"},{"at":"t","kind":"task","text":"d"}],)") +
                                                                          memory + "}")
                                                                             .constData())));
  ASSERT_TRUE(full);
  // Comes from the sentiment in the shared memory, which does count once the panel has something
  // else to show.
  EXPECT_TRUE(full->negative);
  // Four open items arrive and the first three are kept, in the server's order.
  EXPECT_EQ(full->openItems, (QStringList{"a", "b", "c"}));
  ASSERT_EQ(full->lastContacts.size(), 2);
  EXPECT_TRUE(full->lastContacts[0].isCall);
  EXPECT_FALSE(full->lastContacts[1].isCall);
  // The expected day is worked out in the zone of the machine that runs the test: 23:30 UTC on 5
  // January is already 6 January where clocks are at least half an hour ahead. A fixed date would
  // fail there.
  EXPECT_EQ(shortLocalDate(full->lastContacts[0].at),
            QDateTime(QDate(2024, 1, 5), QTime(23, 30), Qt::UTC).toLocalTime().date().toString(Qt::ISODate));
  // A time that cannot be read costs the entry its date, not its place in the list.
  EXPECT_EQ(shortLocalDate(full->lastContacts[1].at), QString());
  // A contact without its e-mail makes the reply unreadable.
  EXPECT_THROW(CustomerContact::fromJson(parse(R"({"company":"N","id":"c1","name":"Dana","notes":""})")),
               core::DecodeError);
}

// ---- Against the stand-in server ----

struct ContextSession : test::SignedInSession {
  template <typename P>
  auto settle(const P& p) {
    // The subscription keeps the provider in use while its lookup runs. It is held until the
    // function returns, after the settled value has been read.
    platform::Subscription keep = container->listen(p, [](const auto&) {});
    EXPECT_TRUE(waitUntil([&] { return !container->read(p).isLoading(); }));
    return container->read(p);
  }
  // Searches the server's log of requests, which also lists one that a fault leaves hanging; the
  // counters read by requests() do not count such a request.
  bool sawRequest(const char* path) {
    for (const QJsonValue& r : server.control("GET", QStringLiteral("requests")).toArray())
      if (r.toObject().value(QStringLiteral("path")).toString() == QLatin1String(path)) return true;
    return false;
  }
  // A counter the server has not reported reads as 0, so a misspelt name would pass a check for
  // "no requests".
  int requests(const char* counter) {
    return server.control("GET", QStringLiteral("state")).toObject().value(QString::fromLatin1(counter)).toInt();
  }
};

TEST(CallerContextLookups, AnswerOnlySignedInUsersAndDialableNumbers) {
  ContextSession s;
  s.server.setState(QJsonObject{{"context.crm", QJsonObject{{"5550199", parse(R"({"open_on":"ring",
      "open_url":"https://crm.example/p/9","contact":{"name":"Ola","source":"directory"}})")}}}});
  // The same provider is used before and after signing in, so the second settle() shows that the
  // lookup runs again once there is a user.
  const auto& crm = crmPopProvider(CrmPopKey{QStringLiteral("5550199"), false});
  EXPECT_FALSE(s.settle(crm).value());  // signed out: nothing asked
  EXPECT_EQ(s.requests("context.crm.requests"), 0);

  s.signIn();
  const auto pop = s.settle(crm).value();
  ASSERT_TRUE(pop);
  EXPECT_EQ(pop->name, QStringLiteral("Ola"));
  EXPECT_EQ(pop->openUrl, QUrl(QStringLiteral("https://crm.example/p/9")));
  // The inner space makes this number not dialable. The count of 1 on the next line proves that it
  // was refused before anything was sent.
  EXPECT_FALSE(s.settle(crmPopProvider(CrmPopKey{QStringLiteral("555 0199"), false})).value());
  EXPECT_EQ(s.requests("context.crm.requests"), 1);

  // A server that never answers: none after 5 s, nothing shown.
  s.server.addFault(QJsonObject{{"path", "/api/v1/customers/timeline"}, {"mode", "hang"}, {"count", 1}});
  const auto& customer = customerPanelProvider(QStringLiteral("5550199"));
  // Held for the rest of the test, because settle() would wait for an answer that cannot come
  // until the clock is moved.
  platform::Subscription keep = s.container->listen(customer, [](const auto&) {});
  // The clock may move only once the request is under way; advanced earlier, the five seconds
  // could pass before the lookup has set its limit.
  ASSERT_TRUE(waitUntil([&] { return s.sawRequest("/api/v1/customers/timeline"); }));
  // The log has the request but the counter does not: it was caught by the fault and never got as
  // far as the server's own answer.
  EXPECT_EQ(s.requests("context.customer.requests"), 0);
  s.clock.advance(Millis(5000));
  ASSERT_TRUE(waitUntil([&] { return !s.container->read(customer).isLoading(); }));
  EXPECT_FALSE(s.container->read(customer).value());
}

TEST(CallerContextLookups, TheIssueTrackerIsAskedAgainWhilePendingForTwelveSecondsAtMost) {
  ContextSession s;
  const QJsonObject pending = parse(R"({"state":"pending","retry_after_ms":5000,"issues":[],"organizations":[]})");
  const QJsonObject ready = parse(R"({"state":"ready","customer":{"account_id":"a","display_name":"Dana"},
      "issues":[],"organizations":["Northwind"]})");
  // An array is answered entry by entry, one for each request. The first number has "ready" only
  // in fourth place, so a lookup that asked once too often would find a pop and fail the test.
  s.server.setState(QJsonObject{{"context.jira", QJsonObject{{"5550101", QJsonArray{pending, pending, pending, ready}},
                                                             {"5550102", QJsonArray{pending, ready}}}}});
  s.signIn();

  const auto& givesUp = jiraPopProvider(QStringLiteral("5550101"));
  platform::Subscription keep = s.container->listen(givesUp, [](const auto&) {});
  for (int waits = 0; waits < 2; ++waits) {
    // nextDue() counts from the clock's present time, which is why both rounds expect 5000.
    // Waiting for it makes sure the pending answer has arrived and the next timer is set before
    // the clock moves.
    ASSERT_TRUE(waitUntil([&] { return s.clock.nextDue() == Millis(5000); }));
    s.clock.advance(Millis(5000));
  }
  // The third wait would pass 12 s: no pop, after three requests.
  ASSERT_TRUE(waitUntil([&] { return !s.container->read(givesUp).isLoading(); }));
  // Two waits make 10 s, and a third of 5 s would end at 15 s, beyond the limit. The lookup
  // therefore gives up at once, without the clock being moved again.
  EXPECT_FALSE(s.container->read(givesUp).value());
  EXPECT_EQ(s.requests("context.jira.requests.5550101"), 3);

  // Starts when the clock already stands at 10 s and still gets its full wait, so the limit is
  // counted for each lookup on its own.
  const auto& answers = jiraPopProvider(QStringLiteral("5550102"));
  platform::Subscription keep2 = s.container->listen(answers, [](const auto&) {});
  ASSERT_TRUE(waitUntil([&] { return s.clock.nextDue() == Millis(5000); }));
  s.clock.advance(Millis(5000));
  ASSERT_TRUE(waitUntil([&] { return !s.container->read(answers).isLoading(); }));
  ASSERT_TRUE(s.container->read(answers).value());
  EXPECT_EQ(s.container->read(answers).value()->organizations, QStringList{"Northwind"});
}

TEST(CallerContextLookups, TheViewOpensTheCrmPageOnceWhileItRingsAndNotAgainWhenAnswered) {
  // The opened keys outlive a test; a claim left over for this call would keep the page shut.
  CrmPopOpenedKeys::instance().clearForTest();
  ContextSession s;
  s.server.setState(QJsonObject{{"context.crm", QJsonObject{{"5550177", parse(R"({"open_on":"ring",
      "open_url":"https://crm.example/p/7","contact":{"name":"Ola","source":"Acme CRM"}})")}}}});
  s.signIn();
  CallerContextState ring;
  ring.setContainer(s.container.get());
  // Connected before the call is set, so that no signal can be missed.
  QSignalSpy opened(&ring, &CallerContextState::openPage);
  // The id goes in before the number, so it is known by the time a reply claims the page; without
  // it the claim would be made under the number.
  ring.setCallId(QStringLiteral("call-7"));
  ring.setNumber(QStringLiteral("5550177"));
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened.at(0).at(0).toString(), QStringLiteral("https://crm.example/p/7"));
  // The source is a name to be shown as it stands, so there is no text key for it and crmSource()
  // carries the name itself.
  EXPECT_TRUE(ring.crmSourceKey().isEmpty());
  EXPECT_EQ(ring.crmSource(), QStringLiteral("Acme CRM"));
  // The contact in this reply has no address of its own, so the button leads to the page of the
  // pop.
  EXPECT_EQ(ring.crmButtonUrl(), QStringLiteral("https://crm.example/p/7"));

  // The call screen of the same call, answered: the page is not opened again.
  CallerContextState answered;
  answered.setContainer(s.container.get());
  QSignalSpy openedAgain(&answered, &CallerContextState::openPage);
  // Set before the number, so the lookup's result is judged as that of an answered call. "ring"
  // pages may open then too, so only the claim made by the first view can prevent it.
  answered.setPhase(QStringLiteral("answer"));
  answered.setCallId(QStringLiteral("call-7"));
  answered.setNumber(QStringLiteral("5550177"));
  // Waits for the pop to be shown and then drains the events, so that a page opened late would
  // still be counted. Checking for zero straight away would prove nothing.
  ASSERT_TRUE(waitUntil([&] { return answered.crmShown(); }));
  test::drainEvents();
  EXPECT_EQ(openedAgain.size(), 0);
  // The first view is still alive beside the second and must not have opened its page again
  // either.
  EXPECT_EQ(opened.size(), 1);
  CrmPopOpenedKeys::instance().clearForTest();
}

}  // namespace

// The integrations' contact search: how a reply becomes hits, failure lines and the "nothing
// found" line, and the search against the stand-in server (no request for one character, one
// request per query, a slow server giving nothing, a hit's call).
#include "app/contacts/external_search.h"
#include "app/call/phone/call_placer.h"
#include "tests/recents/recording_placer.h"
#include "tests/types/state/signed_in_session.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::contacts;
using test::waitUntil;

namespace {

// Builds CRM replies by hand as JSON, runs them through CrmSearchReply::fromJson and
// flattenCrmResults, and compares the outcome with a table. The ExternalSearch fixture then
// follows the same path in a signed-in session: a listened provider, or an ExternalContactsState
// fed with typed text, sends the request, and the server's counter and log show what went out.
// Tests sign in before the first search and move time through session.clock, so the time limit and
// the typing pause take no real waiting. contactJson writes all seven keys even when they are
// empty, because the reader tells an empty value from a missing key.
QJsonObject contactJson(const QString& id, const QString& name, const QString& company, const QStringList& dial,
                        const QStringList& phones) {
  return QJsonObject{
      {"company", company}, {"dial_numbers", QJsonArray::fromStringList(dial)}, {"email", ""}, {"id", id},
      {"name", name},       {"phones", QJsonArray::fromStringList(phones)},     {"url", ""}};
}

// The error key is left out unless a text is given, so a working integration has no such key.
// Contacts may stand beside an error. The id is the name in lower case ("Pipe" gives "pipe"),
// while hits and failures carry the name as written.
QJsonObject source(const QString& name, const QJsonArray& contacts, const QString& error = {}) {
  QJsonObject o{{"contacts", contacts}, {"integration_id", name.toLower()}, {"integration_name", name}};
  if (!error.isEmpty()) o.insert("error", error);
  return o;
}

TEST(ExternalSearchRules, RepliesBecomeHitsFailuresAndTheEmptyLine) {
  struct Case {
    const char* name;
    QJsonArray results;
    QStringList hits;  // "source/id: numbers"
    QStringList failed;
    // True only if at least one integration answered, none failed and none had a hit. With no
    // integration connected it is false, since nobody was asked.
    bool nothingFound;
  };
  const QList<Case> cases{
      {"one integration, nobody", {source("Pipe", {})}, {}, {}, true},
      {"one failed with nobody, one with nobody",
       {source("Pipe", {}, "timeout"), source("Desk", {})},
       {},
       {"Pipe"},
       false},
      {"no integration connected", {}, {}, {}, false},
      {"dial numbers win over phones, phones when none",
       {source("Pipe", {contactJson("c1", "Ann", "Acme", {"+4930111"}, {"030 111"}),
                        contactJson("c2", "Bo", "", {}, {"555 0100"})})},
       {"Pipe/c1: +4930111", "Pipe/c2: 555 0100"},
       {},
       false},
      {"a failed integration's contacts still count",
       {source("Pipe", {contactJson("c3", "Cy", "", {}, {})}, "partial")},
       {"Pipe/c3: "},
       {"Pipe"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExternalSearchResult r = flattenCrmResults(CrmSearchReply::fromJson(QJsonObject{{"results", c.results}}));
    QStringList hits;
    // A contact without numbers leaves nothing after the colon, so c3 reads "Pipe/c3: ".
    for (const ExternalMatch& m : r.matches) hits.append(m.source + '/' + m.id + ": " + m.numbers.join(','));
    EXPECT_EQ(hits, c.hits);
    EXPECT_EQ(r.failedSources, c.failed);
    // A failed integration counts as a source too: Pipe with an error and Desk without one give 2.
    EXPECT_EQ(r.sourceCount, c.results.size());
    EXPECT_EQ(r.matches.isEmpty() && r.failedSources.isEmpty() && r.sourceCount > 0, c.nothingFound);
  }
}

TEST(ExternalSearchRules, RowsQueriesAndTheStrictReader) {
  // Blanks are trimmed before the length is judged: "  a  " has five characters but counts as one,
  // while " ab" counts as two and is enough.
  EXPECT_FALSE(isExternalQuery(QStringLiteral("  a  ")));
  EXPECT_TRUE(isExternalQuery(QStringLiteral(" ab")));
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(externalContactQuery(QStringLiteral("  ann ")), (QJsonObject{{"limit", 10}, {"query", "ann"}}));

  // Company, first number and source are joined with " · ". Of two numbers only the first appears
  // and becomes the row's number. The key joins source and id, so the same id from two
  // integrations gives two keys.
  ExternalRow row = externalRow(ExternalMatch{"c1", "Ann", "Acme", {"+4930111", "+4930222"}, "Pipe"});
  EXPECT_EQ(row.subtitle, QStringLiteral("Acme · +4930111 · Pipe"));
  EXPECT_EQ(row.number, QStringLiteral("+4930111"));
  EXPECT_EQ(row.key, QStringLiteral("Pipe-c1"));
  // Without company and number only the source is left, with no stray separators.
  row = externalRow(ExternalMatch{"c2", "Bo", "", {}, "Pipe"});
  EXPECT_EQ(row.subtitle, QStringLiteral("Pipe"));
  EXPECT_TRUE(row.number.isEmpty());

  QJsonObject missingUrl = contactJson("c1", "Ann", "", {}, {});
  missingUrl.remove("url");
  EXPECT_THROW(CrmContact::fromJson(missingUrl), std::exception);
  // A reply without "results" throws instead of passing for one with no integration connected,
  // which would be an empty list.
  EXPECT_THROW(CrmSearchReply::fromJson(QJsonObject{}), std::exception);
}

class ExternalSearch : public ::testing::Test {
 protected:
  // toInt() gives 0 for a missing value, so this also works if the server has not created the
  // counter yet.
  int requests() { return session.server.state().value("contacts.crm_search.requests").toInt(); }
  // Waits until the query's provider stops loading and returns what it settled on. The wait is
  // checked with EXPECT because ASSERT needs a function returning void; after a failed wait the
  // value returned may still be loading.
  platform::AsyncValue<ExternalSearchResult> settled(const QString& query) {
    platform::ProviderContainer& c = *session.container;
    // Listening comes before the first read, and the subscription stays in scope until the last
    // one, so the provider has a listener during the whole wait.
    platform::Subscription s =
        c.listen(externalContactSearchProvider(query), [](const platform::AsyncValue<ExternalSearchResult>&) {});
    EXPECT_TRUE(waitUntil([&] { return !c.read(externalContactSearchProvider(query)).isLoading(); }));
    return c.read(externalContactSearchProvider(query));
  }
  // Tests call signIn() themselves, because one of them has to replace the call placer first.
  test::SignedInSession session;
};

TEST_F(ExternalSearch, AsksOncePerQueryAndGivesNothingForOneCharacter) {
  session.signIn();
  ASSERT_TRUE(settled(QStringLiteral("d")).isData());
  EXPECT_EQ(settled(QStringLiteral("d")).value(), ExternalSearchResult{});
  EXPECT_EQ(requests(), 0);

  const ExternalSearchResult dana = settled(QStringLiteral("dana")).value();
  // Fatal on failure, since the lines below index the first match.
  ASSERT_EQ(dana.matches.size(), 1);
  EXPECT_EQ(dana.matches[0].name, QStringLiteral("Dana Whitfield"));
  EXPECT_EQ(dana.matches[0].numbers, QStringList{"+15550123"});
  // The provider was read at least twice while settling, yet only one request went out.
  EXPECT_EQ(requests(), 1);
  const QJsonArray log = session.server.requests();
  ASSERT_FALSE(log.isEmpty());
  // The logged body is text; parsing it makes the comparison independent of key order and spacing.
  EXPECT_EQ(QJsonDocument::fromJson(log.last()["body_text"].toString().toUtf8()).object(),
            (QJsonObject{{"limit", 10}, {"query", "dana"}}));

  // The entry maps a query to the reply it gets. Here "zed" gets a failed Pipe and an empty Desk,
  // so the result has one failure line and no match.
  session.server.setState(QJsonObject{
      {"contacts.crm_search",
       QJsonObject{{"zed", QJsonObject{{"results", QJsonArray{source("Pipe", {}, "down"), source("Desk", {})}}}}}}});
  const ExternalSearchResult zed = settled(QStringLiteral("zed")).value();
  EXPECT_EQ(zed.failedSources, QStringList{"Pipe"});
  EXPECT_TRUE(zed.matches.isEmpty());
}

TEST_F(ExternalSearch, ASlowOrFailingServerGivesNothing) {
  session.signIn();
  // Set before the search starts, so that its request cannot be answered normally.
  session.server.addFault({{"method", "POST"}, {"path", "/api/v1/integrations/crm/search"}, {"mode", "hang"}});
  platform::ProviderContainer& c = *session.container;
  platform::Subscription s = c.listen(externalContactSearchProvider(QStringLiteral("dana")),
                                      [](const platform::AsyncValue<ExternalSearchResult>&) {});
  // Searches the whole log for the path, because signing in may have logged other requests.
  const auto asked = [&] {
    for (const QJsonValue& v : session.server.requests())
      if (v["path"].toString() == "/api/v1/integrations/crm/search") return true;
    return false;
  };
  // The request must be out before the clock moves. Time advanced earlier might pass before the
  // search has set its time limit, and the wait below would then fail.
  ASSERT_TRUE(waitUntil(asked));
  session.clock.advance(platform::Millis(5000));
  ASSERT_TRUE(waitUntil([&] { return !c.read(externalContactSearchProvider(QStringLiteral("dana"))).isLoading(); }));
  EXPECT_EQ(c.read(externalContactSearchProvider(QStringLiteral("dana"))).value(), ExternalSearchResult{});
  s.cancel();

  session.server.addFault({{"method", "POST"},
                           {"path", "/api/v1/integrations/crm/search"},
                           {"mode", "fail"},
                           {"status", 500},
                           {"count", 1}});
  // The server does know a "marco", as the next test shows, so the empty result comes from the
  // 500. A new query also makes sure a new search runs.
  EXPECT_EQ(settled(QStringLiteral("marco")).value(), ExternalSearchResult{});
}

TEST_F(ExternalSearch, TheSectionFollowsTheTypedSearchAndCallsAHit) {
  auto placer = std::make_shared<tarn::test::RecordingPlacer>();
  // Replaced before anything can call, so the hit's number is recorded instead of dialled.
  session.container->readNotifier(recents::installedCallPlacerProvider).setState(placer);
  session.signIn();
  ExternalContactsState section;
  // The section gets a plain pointer. As a local it is destroyed before the fixture's session, so
  // the container outlives it.
  section.setContainer(session.container.get());
  section.setQuery(QStringLiteral("m"));
  EXPECT_FALSE(section.active());
  section.setQuery(QStringLiteral("ma"));
  // The pause is 300 ms from the last change, not from the first. "ma" waits 299 ms, "marco "
  // starts the count again, and after another 299 ms (598 in all) still nothing is sent; one more
  // millisecond completes the pause.
  session.clock.advance(platform::Millis(299));
  section.setQuery(QStringLiteral("marco "));
  session.clock.advance(platform::Millis(299));
  EXPECT_FALSE(section.active());  // still typing: nothing asked yet
  EXPECT_EQ(requests(), 0);
  session.clock.advance(platform::Millis(1));
  ASSERT_TRUE(waitUntil([&] { return section.count() == 1 && !section.loading(); }));
  EXPECT_EQ(requests(), 1);  // the typing in between settled into one search
  const ExternalRow row = section.rows().items().first();
  EXPECT_EQ(row.subtitle, QStringLiteral("Contoso · +15550188 · Northwind CRM"));
  // Only the key is passed, so the section finds the number itself. The dialling may end later,
  // hence the wait.
  section.call(row.key);
  ASSERT_TRUE(waitUntil([&] { return !placer->dialled.isEmpty(); }));
  EXPECT_EQ(placer->dialled, QStringList{"+15550188"});

  section.setQuery(QStringLiteral("nobody"));
  session.clock.advance(platform::Millis(300));
  ASSERT_TRUE(waitUntil([&] { return section.nothingFound(); }));
  EXPECT_EQ(section.count(), 0);
  // Clearing the text works at once: both flags drop without the clock moving.
  section.setQuery(QString());
  EXPECT_FALSE(section.active());
  EXPECT_FALSE(section.nothingFound());
}

}  // namespace

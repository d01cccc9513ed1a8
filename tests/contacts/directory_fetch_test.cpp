// The colleague directory fetched from the stand-in server through the signed-in account's
// client chain: pages followed by next_cursor until none, the bound of 100 requests, people
// without an extension left out in server order, and failures of any page failing the whole
// call (transport ones as ApiFailure, a bad person as the decoding error).
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/session_store.h"
#include "app/core/directory/app_repository.h"
#include "app/core/http/api_failure.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QUrlQuery>
#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

using namespace tarn::contacts;
using namespace tarn::core;
using tarn::platform::ProviderContainer;
using tarn::test::runTask;

namespace {

const QString kPath = QStringLiteral("/api/v1/directory/people");

class DirectoryFetch : public tarn::test::SignedInServerTest {
 protected:
  // The longer time limit leaves room for the walk of 100 requests. The repository is read from
  // the container on every call, so a changed account epoch takes effect.
  QList<DirectoryEntry> fetch() {
    return runTask(container.read(appRepositoryProvider)->fetchDirectory(), std::chrono::seconds(60));
  }
  // The query of each directory request, in order.
  QList<QUrlQuery> queries() {
    // Filtering by path keeps the account's other requests out of the counts.
    QList<QUrlQuery> out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == kPath)
        out.append(QUrlQuery(v.toObject().value(QStringLiteral("query")).toString()));
    return out;
  }
  // The generated people of the stand-in server that have an extension (every seventh has none).
  static QStringList generatedIdsWithExtension(int count) {
    QStringList ids;
    // Ids count from 1 and are padded to five digits: i = 0 gives g-00001, and i = 6, which would
    // be g-00007, is the first left out. For 450 people 64 are skipped and 386 remain.
    for (int i = 0; i < count; ++i)
      if (i % 7 != 6) ids.append(QStringLiteral("g-%1").arg(i + 1, 5, 10, QLatin1Char('0')));
    return ids;
  }
  static QStringList idsOf(const QList<DirectoryEntry>& entries) {
    QStringList ids;
    for (const DirectoryEntry& e : entries) ids.append(e.userId);
    return ids;
  }
  // Catches ApiFailure alone; a DecodeError passes through and fails the test. The recorded
  // failure at the end matters because the empty value returned there equals what some tests
  // expect.
  ApiFailure failureOfFetch() {
    try {
      fetch();
    } catch (const ApiFailure& f) {
      return f;
    }
    ADD_FAILURE() << "the fetch should fail with ApiFailure";
    return {};
  }
};

}  // namespace

TEST_F(DirectoryFetch, OnePageKeepsServerOrderAndLeavesOutPeopleWithoutExtension) {
  const QList<DirectoryEntry> entries = fetch();
  const QList<DirectoryEntry> expected{
      {"Operations", "u-demo", "Demo User", "201", "Tester", std::nullopt, false},
      {"Support", "u-ines", "Inès Moreau", "204", "Support lead", QString("+33612345678"), true},
      {"", "u-bram", "Bram", "212", "Engineer", std::nullopt, false},
      {"Sales", "u-anna", "Anna Berg", "230", "Sales", QString("+4917012345"), true},
      {"Finance", "u-zoe", "Zoë Clarke", "241", "Finance", std::nullopt, false},
  };
  EXPECT_EQ(entries, expected);
  const QList<QUrlQuery> sent = queries();
  // Asserted rather than expected, since the next line indexes the list.
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].toString(), "limit=200");  // no cursor, and none of the other keys
}

TEST_F(DirectoryFetch, FollowsNextCursorUntilAPageHasNone) {
  // 450 people make pages of 200, 200 and 50. The cursors count people before the filter: o200
  // follows the first 200 generated, although fewer of them became entries.
  server.setState({{"directory.generated", 450}});
  const QList<DirectoryEntry> entries = fetch();
  EXPECT_EQ(idsOf(entries), generatedIdsWithExtension(450));
  const QList<QUrlQuery> sent = queries();
  ASSERT_EQ(sent.size(), 3);
  EXPECT_FALSE(sent[0].hasQueryItem("cursor"));
  EXPECT_EQ(sent[1].queryItemValue("cursor"), "o200");
  EXPECT_EQ(sent[2].queryItemValue("cursor"), "o400");
  for (const QUrlQuery& q : sent) EXPECT_EQ(q.queryItemValue("limit"), "200");
}

TEST_F(DirectoryFetch, AnEmptyPageWithACursorDoesNotEndTheWalk) {
  // The empty second page hands back o200, the cursor it was asked with, and it is followed again.
  // After a page with people the same repetition ends the walk, as the next test shows.
  server.setState({{"directory.generated", 250}, {"directory.empty_request", 2}});
  EXPECT_EQ(idsOf(fetch()), generatedIdsWithExtension(250));
  const QList<QUrlQuery> sent = queries();
  ASSERT_EQ(sent.size(), 3);
  EXPECT_EQ(sent[1].queryItemValue("cursor"), "o200");
  EXPECT_EQ(sent[2].queryItemValue("cursor"), "o200");
}

TEST_F(DirectoryFetch, ABlankOrRepeatedCursorEndsTheWalkWithoutReadingPeopleTwice) {
  // The blank cursor arrives with page two, so the walk ends normally with the first 400 people
  // and the last 50 are not fetched.
  server.setState({{"directory.generated", 450}, {"directory.blank_cursor_request", 2}});
  EXPECT_EQ(idsOf(fetch()), generatedIdsWithExtension(400));
  EXPECT_EQ(queries().size(), 2);

  // Settings persist on the server, so the blank cursor is switched off and the counter set back
  // to 0 before the second walk.
  server.setState({{"directory.generated", 450},
                   {"directory.blank_cursor_request", 0},
                   {"directory.stuck_cursor", true},
                   {"directory.requests", 0}});
  const QList<DirectoryEntry> entries = fetch();
  EXPECT_EQ(idsOf(entries), generatedIdsWithExtension(400));  // pages 1 and 2, each once
  // Read from the server's counter, because the request log still holds the two requests of the
  // first walk.
  EXPECT_EQ(server.state().value("directory.requests").toInt(), 2);
}

TEST_F(DirectoryFetch, StopsAfterOneHundredRequestsWhenEveryPageHasACursor) {
  server.setState({{"directory.endless", true}});
  const QList<DirectoryEntry> entries = fetch();
  EXPECT_EQ(queries().size(), 100);
  EXPECT_EQ(server.state().value("directory.requests").toInt(), 100);
  // Reaching the bound is not an error: the 100 pages of 200 people already read are returned,
  // less those without an extension.
  EXPECT_EQ(idsOf(entries), generatedIdsWithExtension(100 * 200));
}

TEST_F(DirectoryFetch, TransportFailuresArriveAsApiFailureOfTheirKind) {
  struct Case {
    const char* what;
    QJsonObject fault;
    ApiFailure expected;
  };
  // An ApiFailure with no flag set stands for a plain failure such as the 500. A 404 without a
  // code sets two flags, as the route itself is taken to be missing on an older server.
  ApiFailure forbidden;
  forbidden.forbidden = true;
  ApiFailure oldServer;
  oldServer.outdated = true;
  oldServer.routeMissing = true;
  const Case cases[] = {
      {"500", {{"mode", "fail"}, {"status", 500}}, ApiFailure{}},
      {"403", {{"mode", "fail"}, {"status", 403}}, forbidden},
      {"404 without code", {{"mode", "fail"}, {"status", 404}}, oldServer},
  };
  for (const Case& c : cases) {
    QJsonObject fault = c.fault;
    // Ties the fault to the directory route, so the failure under test comes from the fetch
    // itself.
    fault.insert("path", kPath);
    server.addFault(fault);
    EXPECT_EQ(failureOfFetch(), c.expected) << c.what;
  }
}

TEST_F(DirectoryFetch, AServerThatCannotBeReachedIsUnreachable) {
  // Listening without naming a port lets the system choose a free one; closing the socket then
  // leaves a port number where connections are refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  services.setServerBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
  EXPECT_EQ(failureOfFetch(), ApiFailure::unreachableOnly());
}

TEST_F(DirectoryFetch, AFailingLaterPageFailsTheWholeCall) {
  server.setState({{"directory.generated", 450}, {"directory.fail_request", 2}});
  // The 200 people of page one are discarded: the caller gets the failure, never a partial list.
  // Two requests also mean that the failed page is not tried again.
  EXPECT_EQ(failureOfFetch(), ApiFailure{});
  EXPECT_EQ(queries().size(), 2);
}

TEST_F(DirectoryFetch, ABadPersonFailsTheCallWithTheDecodingErrorNotApiFailure) {
  // g-00250 falls on the second page, which holds 201 to 400, so the first page has decoded well
  // before the call fails.
  server.setState({{"directory.generated", 450}, {"directory.broken_user", "g-00250"}});
  try {
    fetch();
    FAIL() << "a page with a bad person must fail the fetch";
  } catch (const DecodeError& e) {
    EXPECT_STREQ(e.what(), "directory person \"g-00250\": \"has_avatar\" is not a boolean");
  }
  EXPECT_EQ(queries().size(), 2);  // nothing after the bad page
}

TEST_F(DirectoryFetch, ANewAccountEpochGivesANewRepository) {
  // Holding the first repository keeps its address in use, so the comparison after the epoch
  // change cannot succeed merely through a reused address.
  const std::shared_ptr<AppRepository> first = container.read(appRepositoryProvider);
  EXPECT_EQ(container.read(appRepositoryProvider), first);
  services.bumpAccountEpoch();
  EXPECT_NE(container.read(appRepositoryProvider), first);
}

// The console's list loaders against the stand-in server where a reply misbehaves: a list whose
// every page names a next cursor stops at the loader's page cap (5 mailbox pages, 10 queue
// pages) and sends the cursor it was given; the mailbox list shows a first failure and keeps its
// rows through a failed refresh; a failed request for more recordings is one toast and changes
// nothing, and asking twice while the first request runs sends one request and appends once.
#include "app/admin/media/admin_media_repository.h"
#include "app/admin/media/routing_media.h"
#include "app/admin/routing/call_console_repository.h"
#include "app/admin/routing/media/routing_media_state.h"

#include "app/core/directory/routing_lists.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace tarn;
using namespace tarn::admin;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

class ConsoleLoaders : public tarn::test::SignedInServerTest {
 protected:
  void SetUp() override {
    SignedInServerTest::SetUp();
    QJsonArray permissions;
    for (const char* k : {"voicemail:read", "recordings:read", "queues:read"})
      permissions.append(QJsonObject{{"key", k}, {"reach", "company"}});
    server.setState({{"me.profile.u-demo", QJsonObject{{"permissions", permissions}}}});
  }
  std::shared_ptr<core::ApiClient> api() { return container.read(core::apiClientProvider); }
  QList<QUrlQuery> queriesOf(const QString& path) {
    QList<QUrlQuery> out;
    for (const QJsonValue& r : server.requests())
      if (r["method"].toString() == u"GET" && r["path"].toString() == path)
        out.append(QUrlQuery(r["query"].toString()));
    return out;
  }
  // Every later GET of `path` answers one `item` and says more follow.
  void endless(const QString& path, const QJsonObject& item) {
    server.addFault(QJsonObject{{"method", "GET"},
                                {"path", path},
                                {"status", 200},
                                {"count", 50},
                                {"body", QJsonObject{{"items", QJsonArray{item}}, {"next_cursor", "again"}}}});
  }
};

}  // namespace

TEST_F(ConsoleLoaders, AListThatNeverEndsStopsAtThePageCap) {
  const QJsonObject box =
      runTask(api()->group<voicemail::VoicemailApi>().listMailboxPage(std::nullopt)).items.value(0).toJson();
  const QJsonObject queue = runTask(core::queuesApi(*api()).listQueues(200, std::nullopt)).items.value(0).toJson();
  ASSERT_FALSE(box.isEmpty());
  ASSERT_FALSE(queue.isEmpty());
  struct Case {
    const char* path;
    QJsonObject item;
    int pages;
    std::function<qsizetype()> load;  // the number of rows
  };
  const QList<Case> cases{
      {"/api/v1/voicemail/mailboxes", box, 5,
       [this] { return runTask(AdminMediaRepository(api()).fetchMailboxes()).size(); }},
      {"/api/v1/queues", queue, 10,
       [this] { return runTask(CallConsoleRepository(api()).fetchQueueOverviews()).size(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    server.clearRequests();
    endless(QString::fromLatin1(c.path), c.item);
    EXPECT_EQ(c.load(), c.pages);
    const QList<QUrlQuery> sent = queriesOf(QString::fromLatin1(c.path));
    ASSERT_EQ(sent.size(), c.pages);
    for (int i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].queryItemValue("limit"), "200");
      EXPECT_EQ(sent[i].queryItemValue("cursor"), i > 0 ? "again" : "");
    }
  }
}

TEST_F(ConsoleLoaders, MoreRecordingsFailAsOneToastAndAskedTwiceSendOneRequest) {
  QCoro::Task<voicemail::RecordingPage> listing = api()->group<voicemail::RecordingsApi>().list(
      QStringLiteral("-started_at"), std::nullopt,
      {voicemail::recordingsSinceFilter(QDateTime::currentDateTime().addDays(-3650))}, 50);
  const QList<voicemail::CallRecording> all = runTask(std::move(listing)).items;
  ASSERT_GE(all.size(), 2);
  const QString path = QStringLiteral("/api/v1/recordings");
  server.addFault(QJsonObject{{"method", "GET"},
                              {"path", path},
                              {"status", 200},
                              {"body", QJsonObject{{"items", QJsonArray{all[0].toJson()}}, {"next_cursor", "c2"}}}});
  // The first request for more fails: one toast, the list as it was, the cursor kept.
  server.addFault(QJsonObject{{"method", "GET"}, {"path", path}, {"status", 500}});
  server.addFault(
      QJsonObject{{"method", "GET"},
                  {"path", path},
                  {"status", 200},
                  {"body", QJsonObject{{"items", QJsonArray{all[1].toJson()}}, {"next_cursor", QJsonValue()}}}});
  AdminRecordingsListState list;
  list.setContainer(&container);
  QStringList toasts;
  QObject::connect(&list, &MediaListState::toast, [&](const QString& key, const QVariantMap&) { toasts.append(key); });
  list.start();
  ASSERT_TRUE(waitUntil([&] { return list.phase() == "list"; }));
  ASSERT_TRUE(list.hasMore());
  list.loadMore();
  ASSERT_TRUE(waitUntil([&] { return !toasts.isEmpty() && !list.loadingMore(); }));
  EXPECT_EQ(toasts.size(), 1);
  EXPECT_EQ(list.rows().size(), 1);
  ASSERT_TRUE(list.hasMore());

  server.clearRequests();
  list.loadMore();
  list.loadMore();
  ASSERT_TRUE(waitUntil([&] { return !list.loadingMore() && !list.hasMore(); }));
  const QList<QUrlQuery> sent = queriesOf(path);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].queryItemValue("cursor"), "c2");
  ASSERT_EQ(list.rows().size(), 2);
  EXPECT_EQ(list.rows().at(1).id, all[1].id);
}

TEST_F(ConsoleLoaders, MailboxesShowAFirstFailureAndKeepTheirRowsWhenARefreshFails) {
  MailboxListState list;
  list.setContainer(&container);
  int reloads = 0;
  QObject::connect(&list, &MailboxListState::reloaded, [&] { ++reloads; });
  server.setState({{"vm.unavailable", true}});
  list.start();
  ASSERT_TRUE(waitUntil([&] { return reloads == 1; }));
  EXPECT_EQ(list.phase(), "error");
  EXPECT_FALSE(list.errorKey().isEmpty());

  server.setState({{"vm.unavailable", false}});
  list.reload();
  ASSERT_TRUE(waitUntil([&] { return reloads == 2; }));
  EXPECT_EQ(list.phase(), "list");
  EXPECT_TRUE(list.errorKey().isEmpty());
  const int shown = list.rows().size();
  ASSERT_GT(shown, 0);

  server.setState({{"vm.unavailable", true}});
  list.reload();
  ASSERT_TRUE(waitUntil([&] { return reloads == 3; }));
  EXPECT_EQ(list.phase(), "list");  // the rows stay; the error waits for the next success
  EXPECT_EQ(list.rows().size(), shown);
  EXPECT_FALSE(list.errorKey().isEmpty());
}

// The chat archives page's state over the real REST client and the stand-in server: every page of
// the list up to 4,000 files, a download written next to earlier ones without touching them, and
// the failures of the list and of a download.
#include "app/chat/hub/chat_archives_state.h"
#include "app/chat/model/chat_settings.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_path.h"
#include "app/platform/http/http_client.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrlQuery>

#include <gtest/gtest.h>

using namespace tarn;
namespace hub = tarn::chat::hub;
using tarn::test::waitUntil;

namespace {

// The first two tests call the row builder and the file writer directly, without a server. The
// rest use a fixture that opens a ChatArchivesState on a real client, sets up the server's files
// and faults through control calls, and compares the state with the server's request log and the
// save folder. List and download requests finish later, so the tests wait on loaded(), failed() or
// an empty busyName() before they look at results. A fault has to be set before the request it is
// meant to hit.
TEST(ArchiveRows, SizeInBytesAndNoBlankOrRepeatedName) {
  auto file = [](const char* name, qint64 size) {
    chat::ChatArchive f;
    f.name = QString::fromUtf8(name);
    f.size = size;
    return f;
  };
  // Four files give two rows: the blank name is dropped, and so is the second a.zip with its 9
  // bytes. The first of a repeated name wins and the order stays as it came in.
  const QList<hub::ArchiveRow> rows =
      hub::archiveRows({file("a.zip", 0), file("", 5), file("b.zip", 1234567), file("a.zip", 9)});
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0], (hub::ArchiveRow{"a.zip", "0 B"}));
  EXPECT_EQ(rows[1], (hub::ArchiveRow{"b.zip", "1234567 B"}));
  // A blank and a slash in a name are one encoded segment of the download's address.
  EXPECT_EQ(core::ApiPath(QStringLiteral("chat/archives")).id(QStringLiteral("2026/12 chat.zip")).str(),
            "/api/v1/chat/archives/2026%2F12%20chat.zip");
}

// The slash becomes an underscore, so the name cannot point into a subfolder. A name already taken
// gets a number before its extension, which is why the second write ends in "chat (1).zip" and the
// first still reads "one".
TEST(ArchiveFiles, AWrittenNameIsSafeAndAnEarlierFileKeepsItsBytes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::optional<QString> first = hub::writeDownloadedFile(dir.path(), "2026/12 chat.zip", "one");
  const std::optional<QString> second = hub::writeDownloadedFile(dir.path(), "2026/12 chat.zip", "two");
  const std::optional<QString> odd = hub::writeDownloadedFile(dir.path(), "..", "three");
  ASSERT_TRUE(first && second && odd);
  EXPECT_EQ(*first, QDir(dir.path()).filePath("2026_12 chat.zip"));
  EXPECT_EQ(*second, QDir(dir.path()).filePath("2026_12 chat (1).zip"));
  // ".." alone would mean the parent folder. The test leaves the replacement name open and checks
  // only that the file lies directly in the chosen folder.
  EXPECT_EQ(QFileInfo(*odd).dir().absolutePath(), QDir(dir.path()).absolutePath());
  QFile a(*first);
  QFile b(*second);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), "one");
  EXPECT_EQ(b.readAll(), "two");
  // A folder that cannot be made: nothing written, none returned.
  QFile blocker(QDir(dir.path()).filePath("blocker"));
  // A plain file takes the name first, so "blocker/sub" cannot be created as a folder beneath it.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  EXPECT_FALSE(hub::writeDownloadedFile(QDir(dir.path()).filePath("blocker/sub"), "x.zip", "x"));
}

// The order of the members matters: the client is built from server_, and container_ from the
// client. A page from openPage() keeps a pointer to container_, so it must be gone before the
// fixture is; the tests hold it in a local variable.
class ArchivesOnServer : public ::testing::Test {
 protected:
  ArchivesOnServer()
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_({core::apiClientProvider.overrideWithValue(api_)}) {
    EXPECT_TRUE(folder_.isValid());
  }
  // The container and the save folder are set before start(), and the caller still has to wait for
  // the list to arrive.
  std::unique_ptr<hub::ChatArchivesState> openPage() {
    auto st = std::make_unique<hub::ChatArchivesState>();
    st->setContainer(&container_);
    st->setSaveFolder(folder_.path());
    st->start();
    return st;
  }
  // The path is compared whole, so downloads, whose paths continue after "archives/", are not
  // counted as list requests.
  QList<QUrlQuery> listRequests() {
    QList<QUrlQuery> out;
    for (const QJsonValue& r : server_.requests())
      if (r.toObject().value("method").toString() == "GET" &&
          r.toObject().value("path").toString() == "/api/v1/chat/archives")
        out.append(QUrlQuery(r.toObject().value("query").toString()));
    return out;
  }

  tarn::test::DevServerProcess server_;
  std::shared_ptr<core::ApiClient> api_;
  platform::ProviderContainer container_;
  QTemporaryDir folder_;
};

TEST_F(ArchivesOnServer, EveryPageUpToTwentyOfTwoHundred) {
  struct Case {
    int onServer;
    int listed;
    int pages;
  };
  // With 200 files a page, 450 files take 200 + 200 + 50, so three requests, and an empty list
  // still costs one. For 4100 files the state stops after 20 pages, which leaves the last 100
  // unlisted.
  for (const Case& c : {Case{0, 0, 1}, Case{450, 450, 3}, Case{4100, 4000, 20}}) {
    server_.reset();
    // One client serves all three rounds while the server is reset for each, so it has to be
    // signed in again. The exact page counts below also rely on the reset having emptied the
    // request log.
    tarn::test::signInAgain(*api_->httpClient(), server_);
    server_.control("POST", "chat/archives", QJsonObject{{"count", c.onServer}});
    std::unique_ptr<hub::ChatArchivesState> st = openPage();
    // Waiting for either outcome lets a failed list show up in the next check instead of running
    // into the timeout.
    ASSERT_TRUE(waitUntil([&] { return st->loaded() || st->failed(); }, std::chrono::seconds(20))) << c.onServer;
    EXPECT_FALSE(st->failed());
    EXPECT_EQ(st->count(), c.listed) << c.onServer;
    const QList<QUrlQuery> pages = listRequests();
    ASSERT_EQ(pages.size(), c.pages) << c.onServer;
    EXPECT_EQ(pages.first().queryItemValue("limit"), "200");
    EXPECT_FALSE(pages.first().hasQueryItem("cursor"));
    if (c.pages > 1) {
      EXPECT_EQ(pages[1].queryItemValue("cursor"), "200");
    }
  }
}

TEST_F(ArchivesOnServer, DownloadWritesTheBytesAndAFailureSaysSo) {
  server_.control(
      "POST", "chat/archives",
      QJsonObject{{"files", QJsonArray{QJsonObject{{"name", "2026/12 chat.zip"}, {"body", "PK-archive"}}}}});
  std::unique_ptr<hub::ChatArchivesState> st = openPage();
  ASSERT_TRUE(waitUntil([&] { return st->loaded(); }, std::chrono::seconds(20)));
  ASSERT_EQ(st->count(), 1);
  EXPECT_EQ(st->rowList().at(0).sizeText, "10 B");

  // A failed download: the problem shows, nothing is written.
  server_.control("POST", "faults",
                  QJsonObject{{"method", "GET"}, {"path", "/api/v1/chat/archives/*"}, {"status", 503}});
  st->download("2026/12 chat.zip");
  // download() sets the busy name before it returns. Without that, the wait for an empty name
  // could pass before the request had even begun.
  EXPECT_EQ(st->busyName(), "2026/12 chat.zip");
  ASSERT_TRUE(waitUntil([&] { return st->busyName().isEmpty(); }, std::chrono::seconds(20)));
  EXPECT_TRUE(st->problem());
  EXPECT_TRUE(QDir(folder_.path()).entryList(QDir::Files).isEmpty());

  // Again: the file arrives whole and the problem goes.
  st->download("2026/12 chat.zip");
  ASSERT_TRUE(waitUntil([&] { return st->busyName().isEmpty(); }, std::chrono::seconds(20)));
  // The fault was set without a count and was used up by the first download, so this one gets
  // through and clears the earlier problem.
  EXPECT_FALSE(st->problem());
  EXPECT_EQ(st->savedPath(), QDir(folder_.path()).filePath("2026_12 chat.zip"));
  QFile saved(st->savedPath());
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), "PK-archive");
  // A name not listed is not asked for.
  const qsizetype asked = server_.requests().size();
  st->download("other.zip");
  // An accepted name would already be busy at this point, so an empty one shows that the call was
  // turned down at once.
  EXPECT_TRUE(st->busyName().isEmpty());
  EXPECT_EQ(server_.requests().size(), asked);
}

TEST_F(ArchivesOnServer, AFailedListShowsTheFailure) {
  // Three files exist on the server, so the count of 0 at the end comes from the refused request
  // and not from an empty list.
  server_.control("POST", "chat/archives", QJsonObject{{"count", 3}});
  server_.control("POST", "faults", QJsonObject{{"method", "GET"}, {"path", "/api/v1/chat/archives"}, {"status", 403}});
  std::unique_ptr<hub::ChatArchivesState> st = openPage();
  ASSERT_TRUE(waitUntil([&] { return st->failed(); }, std::chrono::seconds(20)));
  EXPECT_FALSE(st->loaded());
  EXPECT_EQ(st->count(), 0);
}

}  // namespace

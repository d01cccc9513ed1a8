// The share screen against the stand-in server: files shared into the app go up once, into the
// first chat picked, and the server forwards them to the others; a file that cannot be read is
// named and left out while the rest still go; a forward that fails is tried again for the
// failed chat only, which then gets the upload itself.
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/hub/share_sheet_state.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_rooms.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/registry/incoming_share.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::test::waitUntil;

namespace {

class ShareOnServer : public ::testing::Test {
 protected:
  ShareOnServer()
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_({chatAvailableProvider.overrideWithValue(true), core::apiClientProvider.overrideWithValue(api_),
                    hub::hubCurrentUserIdProvider.overrideWithValue(QString("u-demo")),
                    chatEventFeedProvider.overrideWithValue(std::static_pointer_cast<ChatEventFeed>(feed_))}) {}

  QString write(const QString& name, const QByteArray& bytes) {
    QFile f(dir_.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return f.fileName();
  }
  // A share of two files and one that is gone, on a screen with its chats loaded.
  void openWithFiles(hub::ShareSheetState& st) {
    const QStringList items = {write("notes.txt", "alpha"), write("chart.csv", "1,2,3"), dir_.filePath("gone.txt")};
    ASSERT_TRUE(shell::offerShare(container_, shell::shareFromLocations(items, QStringLiteral("/"))));
    st.setContainer(&container_);
    st.start();
    ASSERT_TRUE(waitUntil([&] { return !st.targets()->loading() && !st.targets()->rowList().items().isEmpty(); }));
    EXPECT_EQ(st.preview()->unreadable(), QStringList{"gone.txt"});
    EXPECT_EQ(st.preview()->count(), 3);
  }
  // The writes the server logged, by path.
  QMap<QString, int> writes(QList<QJsonObject>* forwards = nullptr) {
    QMap<QString, int> out;
    for (const QJsonValue& v : server_.requests()) {
      const QJsonObject r = v.toObject();
      const QString path = r.value("path").toString();
      if (r.value("method").toString() != u"POST" || path.endsWith(u"/read") || path.startsWith(u"/api/v1/events"))
        continue;
      ++out[path];
      if (forwards && path == u"/api/v1/chat/forward")
        forwards->append(QJsonDocument::fromJson(r.value("body_text").toString().toUtf8()).object());
    }
    return out;
  }

  tarn::test::DevServerProcess server_;
  std::shared_ptr<core::ApiClient> api_;
  std::shared_ptr<LocalChatEventFeed> feed_ = std::make_shared<LocalChatEventFeed>();
  platform::ProviderContainer container_;
  QTemporaryDir dir_;
};

const QString kOpsFiles = QStringLiteral("/api/v1/chat/rooms/room-ops/attachments");
const QString kOpsText = QStringLiteral("/api/v1/chat/rooms/room-ops/messages");
const QString kAnnFiles = QStringLiteral("/api/v1/chat/rooms/room-dm-ann/attachments");
const QString kForward = QStringLiteral("/api/v1/chat/forward");

}  // namespace

TEST_F(ShareOnServer, FilesGoUpOnceAndTheServerForwardsThemAndTheUnreadableOneIsLeftOut) {
  hub::ShareSheetState st;
  openWithFiles(st);
  st.setMessage(QStringLiteral("  the figures  "));
  st.targets()->toggle(QStringLiteral("room:room-ops"));
  st.targets()->toggle(QStringLiteral("room:room-dm-ann"));
  EXPECT_EQ(st.targets()->pickedCount(), 2);
  QSignalSpy left(&st, &hub::ShareSheetState::leave);
  server_.clearRequests();
  st.send();
  ASSERT_TRUE(waitUntil([&] { return left.count() == 1; }));
  EXPECT_EQ(left.at(0).at(0).toString(), QStringLiteral("/home"));  // two chats: home
  QList<QJsonObject> forwards;
  const QMap<QString, int> w = writes(&forwards);
  EXPECT_EQ(w.value(kOpsText), 0);   // the short message is the first file's caption
  EXPECT_EQ(w.value(kOpsFiles), 2);  // the gone file is not sent
  EXPECT_EQ(w.value(kAnnFiles), 0);
  ASSERT_EQ(forwards.size(), 1);
  EXPECT_EQ(forwards.first().value("room_id").toString(), QStringLiteral("room-ops"));
  EXPECT_EQ(forwards.first().value("to_room_ids").toArray(), QJsonArray{"room-dm-ann"});
  EXPECT_EQ(forwards.first().value("message_ids").toArray().size(), 2);  // the two files, one with the text
  // The share is done with.
  EXPECT_FALSE(container_.read(shell::pendingShareProvider).has_value());
}

TEST_F(ShareOnServer, AFailedForwardIsRetriedForTheFailedChatOnly) {
  hub::ShareSheetState st;
  openWithFiles(st);
  st.targets()->toggle(QStringLiteral("room:room-ops"));
  st.targets()->toggle(QStringLiteral("room:room-dm-ann"));
  server_.addFault(
      QJsonObject{{"method", "POST"}, {"path", kForward}, {"mode", "fail"}, {"status", 500}, {"count", 1}});
  QSignalSpy left(&st, &hub::ShareSheetState::leave);
  server_.clearRequests();
  st.send();
  ASSERT_TRUE(waitUntil([&] { return st.attempted() && !st.sending(); }));
  EXPECT_EQ(left.count(), 0);
  EXPECT_TRUE(st.failureText().contains(QStringLiteral("app.msg3s.failed_to")));
  EXPECT_TRUE(st.canRetry());
  EXPECT_FALSE(st.canSend());  // after a first send only Retry and Done remain
  EXPECT_TRUE(container_.read(shell::pendingShareProvider).has_value());

  server_.clearRequests();
  st.retry();
  ASSERT_TRUE(waitUntil([&] { return left.count() == 1; }));
  const QMap<QString, int> w = writes();
  EXPECT_EQ(w.value(kOpsFiles), 0);  // the chat that has them gets nothing again
  EXPECT_EQ(w.value(kAnnFiles), 2);
  EXPECT_EQ(w.value(kForward), 0);  // one chat left: it takes the upload
  EXPECT_EQ(left.at(0).at(0).toString(), QStringLiteral("/home"));
}

TEST_F(ShareOnServer, APickPastTenIsRefusedAndASuggestedRoomIsPicked) {
  server_.control("POST", "chat/generate", QJsonObject{{"count", 30}});
  shell::IncomingShare share;
  share.text = QStringLiteral("hello");
  share.room = QStringLiteral("room-dm-ann");
  ASSERT_TRUE(shell::offerShare(container_, share));
  hub::ShareSheetState st;
  st.setContainer(&container_);
  st.start();
  ASSERT_TRUE(waitUntil([&] { return !st.targets()->loading() && st.targets()->rowList().items().size() > 11; }));
  EXPECT_EQ(st.targets()->pickedCount(), 1);
  EXPECT_EQ(st.message(), QStringLiteral("hello"));
  const QList<hub::ShareTargetRow> rows = st.targets()->rowList().items();  // each pick rebuilds the list
  for (const hub::ShareTargetRow& r : rows)
    if (!r.picked && st.targets()->pickedCount() < hub::kShareLimit) st.targets()->toggle(r.key);
  ASSERT_EQ(st.targets()->pickedCount(), hub::kShareLimit);
  QString unpicked;
  for (const hub::ShareTargetRow& r : st.targets()->rowList().items())
    if (!r.picked) unpicked = r.key;
  ASSERT_FALSE(unpicked.isEmpty());
  st.targets()->toggle(unpicked);
  EXPECT_TRUE(st.targets()->limitHit());
  EXPECT_EQ(st.targets()->pickedCount(), hub::kShareLimit);
  st.targets()->toggle(QStringLiteral("room:room-dm-ann"));  // an unpick clears the notice
  EXPECT_FALSE(st.targets()->limitHit());
  EXPECT_EQ(st.targets()->pickedCount(), hub::kShareLimit - 1);
}

TEST_F(ShareOnServer, AShareThatComesDuringASendIsShownNextInsteadOfLeaving) {
  hub::ShareSheetState st;
  openWithFiles(st);
  st.targets()->toggle(QStringLiteral("room:room-ops"));
  QSignalSpy left(&st, &hub::ShareSheetState::leave);
  st.send();
  shell::IncomingShare next;
  next.text = QStringLiteral("and this too");
  ASSERT_TRUE(shell::offerShare(container_, next));
  EXPECT_EQ(st.preview()->count(), 3);  // the running send keeps its share
  ASSERT_TRUE(waitUntil([&] { return !st.sending() && st.preview()->count() == 0; }));
  EXPECT_EQ(left.count(), 0);
  EXPECT_FALSE(st.attempted());
  EXPECT_EQ(st.message(), QStringLiteral("and this too"));
  EXPECT_EQ(st.targets()->pickedCount(), 0);
  EXPECT_TRUE(st.hasShare());
}

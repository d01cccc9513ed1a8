// An open thread's reloads against answers that arrive late: a thread read by the server before
// a follow change here, or before a later reload, must not bring back what it saw.
#include "app/chat/service/thread_state.h"

#include "app/chat/public/chat_collab_service.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/detach.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/interceptor.h"
#include "tests/support/gate.h"
#include "tests/support/qt_test_support.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::test::runTask;
using tarn::test::waitUntil;

namespace {

QJsonObject message(const QString& id, qint64 seq, std::optional<bool> following = std::nullopt) {
  QJsonObject m{{"id", id},
                {"room_id", "r"},
                {"body", id},
                {"created_at", "2026-03-01T09:00:00Z"},
                {"mentions", QJsonArray()},
                {"reactions", QJsonArray()},
                {"reply_count", 0},
                {"seq", seq},
                {"version", 0}};
  if (following)
    m["thread"] = QJsonObject{{"following", *following}, {"last_read_seq", 0}, {"unread", 0}, {"version", 1}};
  return m;
}

QCoro::Task<void> reloadThen(std::shared_ptr<ThreadState> thread, bool* done) {
  co_await thread->load(true);
  *done = true;
}

// The server's thread: its follow flag and replies, read when a request arrives; a thread read
// can be held after it was read, as a slow answer is.
class LateThreadAnswers : public ::testing::Test {
 protected:
  LateThreadAnswers() {
    client->addInterceptor(std::make_shared<platform::FunctionInterceptor>(
        [this](platform::RequestOptions o) -> QCoro::Task<platform::RequestAction> {
          platform::Response r;
          r.requestOptions = o;
          r.statusCode = 200;
          // A follow change and the read mark answer with the thread's state.
          if (o.path.endsWith(QStringLiteral("/follow"))) following = o.method == QStringLiteral("PUT");
          if (o.path.endsWith(QStringLiteral("/thread"))) {
            QJsonArray items{message(QStringLiteral("root"), 1, following)};
            for (int i = 0; i < replies; ++i) items.append(message(QStringLiteral("reply%1").arg(i), 2 + i));
            r.data = QJsonObject{{"items", items}};
            if (holdNextRead) {
              holdNextRead = false;
              ++held;
              co_await qCoro(&gate, &test::Gate::opened);
            }
          } else {
            r.data = QJsonObject{{"following", following}, {"last_read_seq", 0}, {"unread", 0}, {"version", 2}};
          }
          co_return platform::RequestAction::resolve(r);
        }));
  }

  std::shared_ptr<platform::HttpClient> client = std::make_shared<platform::HttpClient>();
  std::shared_ptr<core::ApiClient> api =
      std::make_shared<core::ApiClient>(client, QStringLiteral("http://127.0.0.1:9"));
  std::shared_ptr<ThreadState> thread = ThreadState::create(QStringLiteral("r"), QStringLiteral("root"),
                                                            std::make_shared<ChatCollabService>(api), nullptr);
  test::Gate gate;
  bool following = true;
  int replies = 1;
  bool holdNextRead = false;
  int held = 0;
};

TEST_F(LateThreadAnswers, AReadFromBeforeAFollowChangeKeepsTheChange) {
  runTask(thread->load());
  ASSERT_TRUE(thread->following());

  // The reload that a new message asks for is read while still following, and answers late.
  holdNextRead = true;
  bool reloaded = false;
  platform::detach(reloadThen(thread, &reloaded), QStringLiteral("test reload"));
  ASSERT_TRUE(waitUntil([&] { return held == 1; }));
  runTask(thread->toggleFollow());
  EXPECT_FALSE(thread->following());
  gate.open();
  ASSERT_TRUE(waitUntil([&] { return reloaded; }));
  EXPECT_FALSE(thread->following());
  EXPECT_EQ(thread->replies().size(), 1);

  // A read asked after the change shows the server's state again.
  following = true;
  runTask(thread->load());
  EXPECT_TRUE(thread->following());
}

TEST_F(LateThreadAnswers, AnOlderReloadAnsweringLastLeavesTheNewerReplies) {
  runTask(thread->load());
  holdNextRead = true;
  bool reloaded = false;
  platform::detach(reloadThen(thread, &reloaded), QStringLiteral("test reload"));
  ASSERT_TRUE(waitUntil([&] { return held == 1; }));
  replies = 3;
  runTask(thread->load());
  ASSERT_EQ(thread->replies().size(), 3);
  gate.open();
  ASSERT_TRUE(waitUntil([&] { return reloaded; }));
  EXPECT_EQ(thread->replies().size(), 3);
}

}  // namespace

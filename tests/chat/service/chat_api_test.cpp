// The chat REST group and the room service's guards, with the requests answered in process:
// how requests are composed (paths, query, If-Match, send bodies) and which error each kind of
// failure becomes.
#include "app/chat/service/chat_api.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/public/file_kind_of.h"
#include "app/core/http/api_failure.h"
#include "app/platform/http/http_client.h"
#include "app/platform/http/interceptor.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::test::runTask;

namespace {

// The reply to the sends and edits below, whose results are thrown away: those tests look only at
// the recorded request.
QJsonObject messageJson() {
  return {{"id", "m1"},
          {"room_id", "r"},
          {"body", "hi"},
          {"created_at", "2026-03-01T09:00:00Z"},
          {"mentions", QJsonArray()},
          {"reactions", QJsonArray()},
          {"reply_count", 0},
          {"seq", 1},
          {"version", 0}};
}

// Every request is recorded and answered with `status` and `body` (a status outside 2xx fails
// as the client would fail it; status 0: no response at all).
class Answering : public ::testing::Test {
 protected:
  // The interceptor reads `status` and `body` when a request arrives, not when it is installed, so
  // a test can change the answer between two calls. It captures `this`, so `client` must not send
  // anything once the fixture is gone.
  Answering() {
    client->addInterceptor(std::make_shared<platform::FunctionInterceptor>(
        [this](platform::RequestOptions o) -> QCoro::Task<platform::RequestAction> {
          // Recorded before the answer is chosen, so last() also shows a request that then failed.
          seen.append(o);
          if (status == 0)
            co_return platform::RequestAction::reject(
                platform::HttpException(platform::HttpFailureKind::connectionError, o));
          platform::Response r;
          r.requestOptions = o;
          r.statusCode = status;
          r.data = body;
          // The reply travels inside the exception, which is how a refusal's status and JSON body
          // reach the guards under test.
          if (status >= 300)
            co_return platform::RequestAction::reject(
                platform::HttpException(platform::HttpFailureKind::badResponse, o, r));
          co_return platform::RequestAction::resolve(r);
        }));
  }
  // The answer stays in force for each later request until the next call. Leaving out `b` resets
  // the body to null, so nothing of an earlier answer lingers.
  void answer(int s, QJsonValue b = QJsonValue()) {
    status = s;
    body = std::move(b);
  }
  // Needs at least one request made before it, since `seen` starts empty. The reference points
  // into the list, and the next request may move it, so read it or copy from it before the next
  // call.
  const platform::RequestOptions& last() const { return seen.last(); }

  // Declaration order matters here: `api` is built from `client` and `service` from `api`, and
  // members are initialised in the order they are declared.
  std::shared_ptr<platform::HttpClient> client = std::make_shared<platform::HttpClient>();
  // Nothing has to listen at this address, because the interceptor resolves or rejects the request
  // itself.
  std::shared_ptr<core::ApiClient> api =
      std::make_shared<core::ApiClient>(client, QStringLiteral("http://127.0.0.1:9"));
  ChatRoomsService service{api};
  QList<platform::RequestOptions> seen;
  int status = 200;
  QJsonValue body;
};

}  // namespace

TEST_F(Answering, RequestsAreComposedAsTheServerExpects) {
  answer(200, QJsonObject{{"has_more", false}, {"items", QJsonArray()}});
  // The id holds a slash and a space on purpose. It must stay one path segment, so "r/1 x" becomes
  // "r%2F1%20x"; a bare slash would split the room id in two.
  runTask(service.messages().fetchMessages(QStringLiteral("r/1 x")));
  EXPECT_EQ(last().path, QStringLiteral("/api/v1/chat/rooms/r%2F1%20x/messages"));
  // Comparing the whole query shows both that the page size defaults to 50 and that no position is
  // sent when none is given.
  EXPECT_EQ(last().query.encoded(), QByteArray("limit=50"));
  // Zero is a real position and must be sent as after_seq=0, not dropped as if it were unset.
  runTask(service.messages().fetchMessages(QStringLiteral("r"), 50, 0));
  EXPECT_EQ(last().query.values("after_seq"), QStringList{"0"});
  EXPECT_FALSE(last().query.contains("before_seq"));

  answer(200, QJsonObject{{"items", QJsonArray()}, {"next_cursor", QJsonValue::Null}});
  runTask(service.fetchRoomsHead());
  // The first page of rooms carries the limit alone, with no cursor.
  EXPECT_EQ(last().query.encoded(), QByteArray("limit=50"));

  // A plain send writes every key, unset ones as null; "encrypted" only when set.
  answer(201, messageJson());
  runTask(service.messages().sendText("r", "hi", "c1", std::nullopt, {"u2"}));
  // This is a copy, so later requests do not change it. QJsonObject returns its keys sorted, which
  // is why the expected list is alphabetical and not in the order of the arguments.
  const QJsonObject sent = last().body.jsonValue().toObject();
  EXPECT_EQ(sent.keys(), (QStringList{"also_send_to_chat", "body", "card", "client_id", "gif", "location",
                                      "mention_ids", "mention_scope", "parent_id", "urgent"}));
  // A missing key would read as undefined, for which isNull() is false, so this proves the key is
  // there and holds null.
  EXPECT_TRUE(sent.value("parent_id").isNull());
  EXPECT_TRUE(sent.value("also_send_to_chat").isNull());
  EXPECT_EQ(sent.value("mention_ids").toArray(), QJsonArray{"u2"});
  // An answer written in the room asks to stand in the room, not only in its thread.
  for (const bool urgent : {false, true}) {
    // The two send calls must agree: a parent id alone, with no further argument, turns
    // also_send_to_chat on in both.
    if (urgent)
      runTask(service.messages().sendFull("r", "hi", "c3", std::nullopt, QStringLiteral("m1"), {}, true));
    else
      runTask(service.messages().sendText("r", "hi", "c3", QStringLiteral("m1"), {}));
    const QJsonObject answered = last().body.jsonValue().toObject();
    EXPECT_EQ(answered.value("parent_id").toString(), "m1") << urgent;
    EXPECT_EQ(answered.value("also_send_to_chat"), QJsonValue(true)) << urgent;
  }
  runTask(service.messages().sendEncrypted("r", "Y2lwaGVy", "c2"));
  EXPECT_EQ(last().body.jsonValue().toObject().value("encrypted"), QJsonValue(true));

  // Edits and deletes name any version; an absent If-Match is not sent at all.
  runTask(service.messages().editMessage("r", "m1", "new"));
  EXPECT_EQ(last().method, QStringLiteral("PATCH"));
  EXPECT_EQ(last().headers.value("If-Match"), QStringLiteral("*"));
  // The whole body is compared: an edit that names no mentions still writes mention_ids, as null.
  EXPECT_EQ(last().body.jsonValue().toObject(), (QJsonObject{{"body", "new"}, {"mention_ids", QJsonValue::Null}}));
  // A delete is answered without a body, and the call has to finish normally all the same.
  answer(204);
  runTask(service.messages().deleteMessage("r", "m1"));
  EXPECT_EQ(last().method, QStringLiteral("DELETE"));
  // This goes past the room service to the REST group, where the version can be passed as nullopt.
  runTask(api->group<ChatApi>().deleteMessage("r", "m1", std::nullopt));
  EXPECT_FALSE(last().headers.contains("If-Match"));
}

// Room creation writes all nine keys; a group's empty description and the type "discussion"
// go as null, and a refusal carries the server's code.
TEST_F(Answering, RoomsAreCreatedWithEveryKey) {
  // The model's own toJson() makes the reply, so the id checked below has gone through writing and
  // reading.
  ChatRoomDetail detail;
  detail.room.id = QStringLiteral("r-new");
  detail.room.kind = QStringLiteral("group");
  answer(201, detail.toJson());
  // Kept in alphabetical order to match QJsonObject::keys(). Group and direct rooms are both
  // checked against this one list.
  const QStringList keys{"category", "description", "join_requests", "kind",      "member_ids",
                         "name",     "room_type",   "user_id",       "visibility"};
  const QJsonValue null = QJsonValue::Null;
  // The keys that vary: description, join_requests, room_type, visibility.
  const struct {
    QString description;
    std::optional<bool> joinRequests;
    std::optional<QString> roomType;
    std::optional<QString> visibility;
    // The expected values, in the order description, join_requests, room_type, visibility. In the
    // last case " " and false go out unchanged while the two unset options become null: only a
    // truly empty description counts as none, and false differs from unset.
    QJsonArray sent;
  } cases[] = {
      {"", std::nullopt, QStringLiteral("discussion"), std::nullopt, {null, null, null, null}},
      {"Night shift",
       true,
       QStringLiteral("announcement"),
       QStringLiteral("public"),
       {"Night shift", true, "announcement", "public"}},
      {" ", false, std::nullopt, std::nullopt, {" ", false, null, null}},
  };
  for (const auto& c : cases) {
    const ChatRoomDetail made = runTask(
        service.admin().createGroupRoom("Ops", {"u2", "u1"}, c.description, c.joinRequests, c.roomType, c.visibility));
    EXPECT_EQ(made.room.id, "r-new");
    EXPECT_EQ(last().method, QStringLiteral("POST"));
    EXPECT_EQ(last().path, QStringLiteral("/api/v1/chat/rooms"));
    EXPECT_FALSE(last().headers.contains("If-Match"));
    const QJsonObject body = last().body.jsonValue().toObject();
    EXPECT_EQ(body.keys(), keys);
    const QJsonArray varying{body.value("description"), body.value("join_requests"), body.value("room_type"),
                             body.value("visibility")};
    EXPECT_EQ(varying, c.sent) << c.description.toStdString();
    EXPECT_EQ(body.value("kind"), "group");
    EXPECT_EQ(body.value("name"), "Ops");
    // The members go out in the order given, not sorted.
    EXPECT_EQ(body.value("member_ids").toArray(), (QJsonArray{"u2", "u1"}));
    EXPECT_TRUE(body.value("category").isNull());
    EXPECT_TRUE(body.value("user_id").isNull());
  }
  // The group reply set above still answers this call; only the request is checked.
  runTask(service.admin().openDirectRoom("u-ann"));
  const QJsonObject direct = last().body.jsonValue().toObject();
  EXPECT_EQ(direct.keys(), keys);
  // Apart from `kind` and `user_id`, each key must be present but null, which the key comparison
  // above and this loop prove together.
  for (const QString& k : keys)
    if (k != u"kind" && k != u"user_id") {
      EXPECT_TRUE(direct.value(k).isNull()) << k.toStdString();
    }
  EXPECT_EQ(direct.value("kind"), "direct");
  EXPECT_EQ(direct.value("user_id"), "u-ann");

  // A refusal: the guard's error with code and detail; no answer at all: a generic one.
  auto refusal = [&](int status, QJsonValue body) -> std::optional<ChatError> {
    // The lambda's parameters hide the fixture's `status` and `body`; answer() is what sets the
    // fields the interceptor reads.
    answer(status, std::move(body));
    try {
      runTask(service.admin().createGroupRoom("Ops", {}, "", std::nullopt, std::nullopt, std::nullopt));
    } catch (const ChatError& e) {
      return e;
    }
    // Empty means the call succeeded. An exception of another type is not caught here and fails
    // the test.
    return std::nullopt;
  };
  const std::optional<ChatError> refused =
      refusal(403, QJsonObject{{"code", "VELK-CHAT-CREATE-NOT-ALLOWED"}, {"detail", "Admins only"}});
  // ASSERT stops the test here, since the lines below dereference the optional.
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->kind, ChatErrorKind::forbidden);
  EXPECT_EQ(refused->code, QStringLiteral("VELK-CHAT-CREATE-NOT-ALLOWED"));
  EXPECT_EQ(refused->detail, QStringLiteral("Admins only"));
  const std::optional<ChatError> unanswered = refusal(0, QJsonValue());
  ASSERT_TRUE(unanswered);
  EXPECT_EQ(unanswered->kind, ChatErrorKind::generic);
  // With no response there is no HTTP status to report, so the field stays empty instead of
  // holding 0.
  EXPECT_FALSE(unanswered->status);
  // A reply that is not a room detail fails with the reading error itself.
  answer(201, QJsonObject{{"members", QJsonArray()}});
  try {
    runTask(service.admin().createGroupRoom("Ops", {}, "", std::nullopt, std::nullopt, std::nullopt));
    ADD_FAILURE();
  } catch (const ChatError&) {
    // This handler stands before the std::exception one, which would otherwise accept a ChatError
    // that derives from it as the expected outcome.
    ADD_FAILURE() << "a reading error became a ChatError";
  } catch (const std::exception&) {
  }
}

TEST_F(Answering, FailuresBecomeTheErrorsOfEachGuard) {
  // Writes: ChatError with kind by status, code, status and detail.
  struct Case {
    int status;
    ChatErrorKind kind;
  };
  for (const Case c : {Case{413, ChatErrorKind::fileRefused}, Case{403, ChatErrorKind::forbidden},
                       Case{429, ChatErrorKind::busy}, Case{500, ChatErrorKind::generic}}) {
    answer(c.status, QJsonObject{{"code", "VELK-X"}, {"detail", "why"}});
    try {
      runTask(service.messages().sendText("r", "hi", "c", std::nullopt, {}));
      // Reached only if the send did not throw. ADD_FAILURE does not stop the test, so the
      // remaining statuses are still tried.
      ADD_FAILURE() << c.status;
    } catch (const ChatError& e) {
      EXPECT_EQ(e.kind, c.kind) << c.status;
      EXPECT_EQ(e.status, c.status);
      EXPECT_EQ(e.code, QStringLiteral("VELK-X"));
      EXPECT_EQ(e.detail, QStringLiteral("why"));
    }
  }
  // The encrypted send keeps kind and code only.
  answer(413, QJsonObject{{"code", "VELK-CHAT-E2E-OFF"}, {"detail", "off"}});
  try {
    // The same 413 gave a plain send its status and detail in the loop above; here both must be
    // empty.
    runTask(service.messages().sendEncrypted("r", "x", "c"));
    ADD_FAILURE();
  } catch (const ChatError& e) {
    EXPECT_EQ(e.kind, ChatErrorKind::fileRefused);
    EXPECT_EQ(e.code, QStringLiteral("VELK-CHAT-E2E-OFF"));
    EXPECT_FALSE(e.status);
    EXPECT_FALSE(e.detail);
  }

  // Reads: ApiFailure with forbidden and routeMissing only.
  struct ReadCase {
    int status;
    QJsonValue body;
    core::ApiFailure expected;
  };
  // A default ApiFailure has neither flag set and stands for any other failure; these two differ
  // from it by one flag each.
  core::ApiFailure forbidden;
  forbidden.forbidden = true;
  core::ApiFailure missing;
  missing.routeMissing = true;
  // For 404 the code in the body decides: VELK-ROUTE-NOT-FOUND sets routeMissing, while
  // VELK-CHAT-ROOM-ARCHIVED leaves both flags off. A 405 sets routeMissing without any code, and
  // 429 or no response at all gives the plain failure.
  for (const ReadCase& c : {ReadCase{429, QJsonValue(), core::ApiFailure{}}, ReadCase{403, QJsonValue(), forbidden},
                            ReadCase{404, QJsonObject{{"code", "VELK-ROUTE-NOT-FOUND"}}, missing},
                            ReadCase{404, QJsonObject{{"code", "VELK-CHAT-ROOM-ARCHIVED"}}, core::ApiFailure{}},
                            ReadCase{405, QJsonValue(), missing}, ReadCase{0, QJsonValue(), core::ApiFailure{}}}) {
    answer(c.status, c.body);
    try {
      runTask(service.loadRoom("r"));
      ADD_FAILURE() << c.status;
    } catch (const core::ApiFailure& f) {
      EXPECT_EQ(f, c.expected) << c.status;
    }
  }
  // A reply without a body is not an HTTP failure: it passes the guard as it is.
  answer(200);
  EXPECT_THROW(runTask(service.loadRoom("r")), std::exception);
  // The call is repeated because the check above would also pass for an ApiFailure derived from
  // std::exception; here that type is singled out as wrong.
  try {
    runTask(service.loadRoom("r"));
  } catch (const core::ApiFailure&) {
    ADD_FAILURE() << "a decode error was mapped";
  } catch (...) {
  }
}

TEST(FileKinds, ByNameAndType) {
  struct Case {
    const char* name;
    const char* mime;
    FileKind kind;
  };
  // A known extension wins over the type: "t.csv" is text although its type names a spreadsheet
  // program. The type decides when the name does not help, as for "x.bin" with video/mp4 or
  // "report" with no extension. Case is ignored in both, as "NOTES.MD" and "image/PNG" show, and
  // with neither clue the kind is `other`.
  for (const Case& c :
       {Case{"report", "application/pdf", FileKind::pdf}, Case{"NOTES.MD", "", FileKind::text},
        Case{"a.tar", "application/x-tar", FileKind::archive}, Case{"x.bin", "video/mp4", FileKind::video},
        Case{"blob", "", FileKind::other}, Case{"t.csv", "application/vnd.ms-excel", FileKind::text},
        Case{"q.xlsx", "", FileKind::sheet}, Case{"p.bin", "image/PNG", FileKind::image}})
    EXPECT_EQ(fileKindOf(QString::fromUtf8(c.name), QString::fromUtf8(c.mime)), c.kind) << c.name;
}

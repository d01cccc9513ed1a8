// The room details page against the stand-in server: members and roles, saving the name,
// archiving, the picture, and webhooks whose address or secret is shown once, reaches the
// clipboard only through copy, and whose creation is never held for later while offline.
#include "app/chat/hub/forward_state.h"
#include "app/chat/hub/room_details_state.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/model/chat_rooms.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/core/offline/outbox_routes.h"
#include "app/platform/http/http_client.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_client.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryFile>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace tarn;
using namespace tarn::chat;
using tarn::test::waitUntil;

namespace {

// Drives the room details page and the forward sheet against a running server process and checks
// the outcome both in the state objects and on the server. The fixture signs a client in, names
// the current user and points details_ at one room; a test then starts the state it needs, acts,
// and waits for a condition, because replies arrive through the event loop. The server's request
// log shows what was sent, and plain requests made outside the page read back what was stored.
class RoomDetailsOnServer : public ::testing::Test {
 protected:
  // Chooses the room but does not start the page: a test calls start() itself, so it can first
  // prepare the server, and the forwarding tests never start it.
  RoomDetailsOnServer()
      : api_(std::make_shared<core::ApiClient>(tarn::test::signedInHttpClient(server_), server_.baseUrl())),
        container_({chatAvailableProvider.overrideWithValue(true), core::apiClientProvider.overrideWithValue(api_),
                    chatEventFeedProvider.overrideWithValue(
                        std::static_pointer_cast<ChatEventFeed>(std::make_shared<LocalChatEventFeed>())),
                    hub::hubCurrentUserIdProvider.overrideWithValue(QString("u-demo")),
                    hub::hubSettingsWriteProvider.overrideWithValue(true)}) {
    details_.setContainer(&container_);
    details_.setRoomId("room-ops");
  }
  // Gives null when the user is not in the list. The pointer leads into the list itself, so the
  // tests look a member up afresh in each poll instead of keeping it while the list may change.
  const hub::MemberRow* member(const QString& id) {
    for (int i = 0; i < details_.members()->list().size(); ++i)
      if (details_.members()->list().at(i).userId == id) return &details_.members()->list().at(i);
    return nullptr;
  }
  // busy() is empty when no action is running. Tests call this between actions, so that the next
  // one does not start while the last is still at work.
  bool idle() {
    return waitUntil([&] { return details_.busy().isEmpty(); }, std::chrono::seconds(15));
  }

  // The order of these members matters: api_ is built from server_, container_ is given api_, and
  // details_ points at container_. They are destroyed in reverse, so the page goes first and the
  // server last.
  tarn::test::DevServerProcess server_;
  std::shared_ptr<core::ApiClient> api_;
  platform::ProviderContainer container_;
  hub::RoomDetailsState details_;
};

TEST_F(RoomDetailsOnServer, MembersRolesNameArchiveAndPicture) {
  details_.start();
  ASSERT_TRUE(waitUntil([&] { return details_.loaded() && details_.members()->list().size() == 3; }));
  EXPECT_TRUE(details_.canEdit());
  EXPECT_EQ(details_.edits()->name(), "Ops");
  ASSERT_NE(member("u-demo"), nullptr);
  EXPECT_TRUE(member("u-demo")->self);
  // u-demo is the current user set in the fixture; one's own row offers no removal, while another
  // member's does.
  EXPECT_FALSE(member("u-demo")->canRemove);
  EXPECT_TRUE(member("u-ann")->canRemove);

  details_.members()->toggleAdmin("u-ann");
  // The null check comes first because a poll may find the row missing, and reading its role would
  // then crash the test instead of polling again.
  ASSERT_TRUE(waitUntil([&] { return member("u-ann") && member("u-ann")->role == "admin"; }, std::chrono::seconds(15)));
  details_.members()->toggleAdmin("u-ann");
  ASSERT_TRUE(
      waitUntil([&] { return member("u-ann") && member("u-ann")->role == "member"; }, std::chrono::seconds(15)));

  // The spy starts after the role changes, so the single toast expected below can only belong to
  // the save.
  QSignalSpy toasts(&details_, &hub::RoomDetailsState::toast);
  details_.edits()->setName("  Ops night  ");
  details_.edits()->setDescription("Pager");
  details_.edits()->save();
  ASSERT_TRUE(idle());
  // The typed name had two spaces on each side; the title shows it trimmed.
  ASSERT_TRUE(waitUntil([&] { return details_.title() == "Ops night"; }, std::chrono::seconds(15)));
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_EQ(toasts.at(0).at(0).toString(), "app.chat_x.saved");

  details_.setArchived(true);
  ASSERT_TRUE(waitUntil([&] { return details_.archived(); }, std::chrono::seconds(15)));
  details_.setArchived(false);
  ASSERT_TRUE(waitUntil([&] { return !details_.archived(); }, std::chrono::seconds(15)));

  QTemporaryFile picture;
  ASSERT_TRUE(picture.open());
  picture.write(QByteArray(512, 'x'));
  // The upload is given only the file's name. Without the flush the bytes could still sit in this
  // object's write buffer, and the upload would read a shorter file.
  picture.flush();
  details_.avatar()->upload(QUrl::fromLocalFile(picture.fileName()));
  ASSERT_TRUE(waitUntil([&] { return details_.avatar()->present(); }, std::chrono::seconds(15)));
  // Asked outside the page: all 512 bytes reached the server, which the page's own flag could not
  // prove.
  EXPECT_EQ(server_.plain("GET", "/api/v1/chat/rooms/room-ops/avatar", {}, server_.signIn()).body.size(), 512);

  // A member removed leaves the list.
  details_.members()->remove("u-bob");
  ASSERT_TRUE(
      waitUntil([&] { return member("u-bob") == nullptr && details_.busy().isEmpty(); }, std::chrono::seconds(15)));
}

// The last write of this method to this path: its body.
QJsonObject lastWrite(tarn::test::DevServerProcess& server, const QString& method, const QString& path) {
  // Each match replaces the one before, so the result is the last in the log's order. With no
  // match, or a body that is not a JSON object, it stays empty.
  QJsonObject found;
  for (const QJsonValue& v : server.control("GET", "requests").toArray()) {
    const QJsonObject r = v.toObject();
    if (r.value("method").toString() == method && r.value("path").toString() == path)
      found = QJsonDocument::fromJson(r.value("body_text").toString().toUtf8()).object();
  }
  return found;
}

// Each comparison adds 0 or 1. The count covers the whole log, so requests from earlier steps of
// the same test are in it too.
int countOf(tarn::test::DevServerProcess& server, const QString& method, const QString& path) {
  int n = 0;
  for (const QJsonValue& v : server.control("GET", "requests").toArray())
    n += v.toObject().value("method").toString() == method && v.toObject().value("path").toString() == path;
  return n;
}

TEST_F(RoomDetailsOnServer, JoinRequestsWhoMayJoinPictureRemovalAndTheRequiredFlag) {
  // Both requests are put in before start(), so the page's first read already finds them.
  server_.control("POST", "chat/rooms/room-ops/join-request",
                  QJsonObject{{"user", "u-zoe"}, {"name", "Zoe"}, {"note", "On call too"}});
  server_.control("POST", "chat/rooms/room-ops/join-request", QJsonObject{{"user", "u-yan"}, {"name", "Yan"}});
  details_.start();
  ASSERT_TRUE(waitUntil([&] { return details_.joinRequests()->count() == 2; }, std::chrono::seconds(15)));
  // Yan asked second but is listed first, so the rows are not in order of arrival. A request
  // without a note has an empty one.
  EXPECT_EQ(details_.joinRequests()->list().at(0), (hub::JoinRequestRow{"u-yan", "Yan", ""}));
  EXPECT_EQ(details_.joinRequests()->list().at(1), (hub::JoinRequestRow{"u-zoe", "Zoe", "On call too"}));

  // Approving makes a member; declining does not; each decision reads the requests again.
  details_.joinRequests()->decide("u-zoe", true);
  ASSERT_TRUE(
      waitUntil([&] { return details_.joinRequests()->count() == 1 && member("u-zoe"); }, std::chrono::seconds(15)));
  // The decision travels in the body, and the user's id in the path.
  EXPECT_EQ(lastWrite(server_, "POST", "/api/v1/chat/rooms/room-ops/join-requests/u-zoe"),
            (QJsonObject{{"approve", true}}));
  ASSERT_TRUE(idle());
  details_.joinRequests()->decide("u-yan", false);
  ASSERT_TRUE(waitUntil([&] { return details_.joinRequests()->count() == 0 && details_.busy().isEmpty(); },
                        std::chrono::seconds(15)));
  EXPECT_EQ(member("u-yan"), nullptr);
  // One read when the page starts and one after each of the two decisions: 1 + 2 = 3.
  EXPECT_EQ(countOf(server_, "GET", "/api/v1/chat/rooms/room-ops/join-requests"), 3);

  // Who may join: asked for requests, the room says so after the save.
  EXPECT_EQ(details_.edits()->joinChoice(), "invited");
  details_.edits()->setJoinChoice("ask");
  details_.edits()->save();
  ASSERT_TRUE(idle());
  // The name was not edited and goes as null, while the description goes as text. The choice "ask"
  // becomes two keys: join_requests true and visibility private.
  EXPECT_EQ(lastWrite(server_, "PATCH", "/api/v1/chat/rooms/room-ops"), (QJsonObject{{"category", QJsonValue::Null},
                                                                                     {"description", "Night shift"},
                                                                                     {"join_requests", true},
                                                                                     {"name", QJsonValue::Null},
                                                                                     {"visibility", "private"}}))
      << QJsonDocument(lastWrite(server_, "PATCH", "/api/v1/chat/rooms/room-ops")).toJson().toStdString();

  // The picture: added, then removed.
  QTemporaryFile picture;
  ASSERT_TRUE(picture.open());
  picture.write(QByteArray(64, 'x'));
  picture.flush();
  details_.avatar()->upload(QUrl::fromLocalFile(picture.fileName()));
  ASSERT_TRUE(
      waitUntil([&] { return details_.avatar()->present() && details_.busy().isEmpty(); }, std::chrono::seconds(15)));
  details_.avatar()->remove();
  ASSERT_TRUE(
      waitUntil([&] { return !details_.avatar()->present() && details_.busy().isEmpty(); }, std::chrono::seconds(15)));
  EXPECT_EQ(countOf(server_, "DELETE", "/api/v1/chat/rooms/room-ops/avatar"), 1);
  // The page's flag alone would not show that the picture is gone from the server; the 404 does.
  EXPECT_EQ(server_.plain("GET", "/api/v1/chat/rooms/room-ops/avatar", {}, server_.signIn()).status, 404);

  // Not a system room: no required switch, and setting it sends nothing.
  EXPECT_FALSE(details_.showRequired());
  details_.setRequired(false);
  // Checked at once, without waiting: the call returns without having begun any action.
  EXPECT_TRUE(details_.busy().isEmpty());
  EXPECT_EQ(countOf(server_, "PUT", "/api/v1/chat/rooms/room-ops/required"), 0);

  // A system room: the switch shows the flag (true while the room does not name it) and sends
  // the new value; the save leaves who may join alone.
  server_.control("POST", "chat/rooms/room-ops/fields", QJsonObject{{"system_channel", "general"}});
  // The field was changed on the server alone, and the in-process event feed brings no word of it,
  // so the page has to read the room again.
  details_.reload();
  ASSERT_TRUE(waitUntil([&] { return details_.systemChannel(); }, std::chrono::seconds(15)));
  EXPECT_TRUE(details_.showRequired());
  EXPECT_TRUE(details_.required());
  details_.setRequired(false);
  ASSERT_TRUE(waitUntil([&] { return !details_.required() && details_.busy().isEmpty(); }, std::chrono::seconds(15)));
  EXPECT_EQ(lastWrite(server_, "PUT", "/api/v1/chat/rooms/room-ops/required"), (QJsonObject{{"required", false}}));
  details_.edits()->save();
  ASSERT_TRUE(idle());
  // This must be the second PATCH: the first one carried "private" and true, and would fail the
  // two checks below.
  const QJsonObject patch = lastWrite(server_, "PATCH", "/api/v1/chat/rooms/room-ops");
  // isNull() is false for a key that is absent, so both keys must be present in the body and hold
  // null.
  EXPECT_TRUE(patch.value("visibility").isNull());
  EXPECT_TRUE(patch.value("join_requests").isNull());
}

TEST_F(RoomDetailsOnServer, WebhookCredentialsShownOnceAndCopiedOnlyOnRequest) {
  details_.start();
  ASSERT_TRUE(waitUntil([&] { return details_.loaded() && details_.webhooks()->loaded(); }));
  QClipboard* clipboard = QGuiApplication::clipboard();
  ASSERT_NE(clipboard, nullptr);
  // A known text on the clipboard shows later that creating a webhook and revealing its address
  // did not touch it.
  clipboard->setText("before");

  EXPECT_FALSE(details_.webhooks()->create(false, "Deploys", "http://ci.example/hook", ""));  // not https
  // A name of spaces counts as empty. Both refusals come straight from the return value, before
  // anything is revealed.
  EXPECT_FALSE(details_.webhooks()->create(true, "   ", "", ""));
  ASSERT_TRUE(details_.webhooks()->create(true, " Alerts ", "", "Bot"));
  ASSERT_TRUE(waitUntil([&] { return details_.webhooks()->revealValue().has_value(); }, std::chrono::seconds(15)));
  // The first argument of create() decides what is revealed: with true it is an address to call,
  // with false a value that is not an address.
  EXPECT_TRUE(details_.webhooks()->revealValue()->isUrl);
  EXPECT_EQ(details_.webhooks()->revealValue()->name, "Alerts");
  // Only the beginning is compared: the address contains the webhook's id, wh-1, and then text
  // that the test does not fix.
  EXPECT_TRUE(details_.webhooks()->revealValue()->value.startsWith(server_.baseUrl() + "/api/v1/hooks/wh-1-k"));
  ASSERT_TRUE(idle());
  ASSERT_TRUE(waitUntil([&] { return details_.webhooks()->list().size() == 1; }, std::chrono::seconds(15)));
  EXPECT_EQ(clipboard->text(), "before");
  details_.webhooks()->copyReveal();
  EXPECT_EQ(clipboard->text(), details_.webhooks()->revealValue()->value);
  details_.webhooks()->clearReveal();
  EXPECT_FALSE(details_.webhooks()->revealValue().has_value());
  details_.webhooks()->copyReveal();  // nothing left to copy
  // Copying with nothing revealed leaves the clipboard as it was, still holding the address copied
  // before.
  EXPECT_TRUE(clipboard->text().startsWith(server_.baseUrl()));

  ASSERT_TRUE(details_.webhooks()->create(false, "Deploys", "https://ci.example/hook", ""));
  ASSERT_TRUE(
      waitUntil([&] { return details_.webhooks()->revealValue() && !details_.webhooks()->revealValue()->isUrl; },
                std::chrono::seconds(15)));
  // Kept for comparison, because rotating fills the same reveal again: without the old value the
  // wait below would be met at once by the one still shown.
  const QString first = details_.webhooks()->revealValue()->value;
  ASSERT_TRUE(idle());
  details_.webhooks()->rotate("wh-2");
  ASSERT_TRUE(waitUntil(
      [&] { return details_.webhooks()->revealValue() && details_.webhooks()->revealValue()->value != first; },
      std::chrono::seconds(15)));
  ASSERT_TRUE(idle());
  details_.webhooks()->toggle("wh-2");
  // wh-2 was created second and stands at index 1. The size is checked first, since reading that
  // index in a shorter list would be out of range.
  ASSERT_TRUE(
      waitUntil([&] { return details_.webhooks()->list().size() == 2 && !details_.webhooks()->list().at(1).enabled; },
                std::chrono::seconds(15)));
  ASSERT_TRUE(idle());
  details_.webhooks()->remove("wh-1");
  ASSERT_TRUE(waitUntil([&] { return details_.webhooks()->list().size() == 1; }, std::chrono::seconds(15)));

  // Creating and rotating are not writes the offline outbox holds for later.
  core::RestGroup rest(std::make_shared<platform::HttpClient>(), server_.baseUrl());
  const core::ApiPath hooks = core::ApiPath("chat/rooms").id("room-ops").seg("webhooks");
  // compose() only builds the request, so these two checks judge its method and path without
  // sending it.
  EXPECT_FALSE(core::isQueueableWrite(rest.compose("POST", hooks, {}, QJsonObject{{"name", "x"}})));
  EXPECT_FALSE(core::isQueueableWrite(rest.compose("POST", core::ApiPath(hooks).id("wh-2").seg("rotate"))));
}

}  // namespace

namespace {

// Forwarding a message of one room to another room and to a colleague without a direct chat.
TEST_F(RoomDetailsOnServer, ForwardToAnotherRoomAndAPerson) {
  // The sheet shares the fixture's container and takes its rooms and API client from there;
  // details_ plays no part in this test.
  hub::ForwardState forward;
  forward.setContainer(&container_);
  forward.start();
  ASSERT_TRUE(waitUntil([&] { return container_.read(chatRoomsProvider).loaded; }));
  // A target's key starts with its kind, room or person, followed by the id.
  forward.toggle("room:room-dm-ann");
  forward.toggle("person:u-zed");
  ASSERT_EQ(forward.count(), 2);
  QSignalSpy done(&forward, &hub::ForwardState::finished);
  ChatMessage m40;
  // Only the id is filled in. The text "Pager is quiet" found in the copy below therefore comes
  // from the server's own message, not from this object.
  m40.id = "room-ops.m40";
  forward.setPicked("room-ops", {m40}, {});
  forward.forward();
  ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }, std::chrono::seconds(15)));
  // finished carries the number of targets reached, the key of the text to show and the values for
  // that text.
  EXPECT_EQ(done.at(0).at(0).toInt(), 2);
  EXPECT_EQ(done.at(0).at(1).toString(), "app.chat_collab.forwarded_to");
  EXPECT_EQ(done.at(0).at(2).toMap(), (QVariantMap{{"count", 2}}));
  // With limit=1 the page holds just the newest message of the target room, which is the copy.
  const QJsonObject page =
      QJsonDocument::fromJson(
          server_.plain("GET", "/api/v1/chat/rooms/room-dm-ann/messages?limit=1", {}, server_.signIn()).body)
          .object();
  const QJsonObject copy = page.value("items").toArray().last().toObject();
  EXPECT_EQ(copy.value("body").toString(), "Pager is quiet");
  EXPECT_TRUE(copy.value("forwarded").toBool());
  // The copy names the message's first author.
  EXPECT_EQ(copy.value("forwarded_from").toObject().value("name").toString(), "Ann");
  // The target's last message reaches the room list.
  ASSERT_TRUE(waitUntil(
      [&] {
        // A copy of the state is taken so that the index and the rooms belong together. indexOf
        // gives -1 for a room not listed, hence the check before at(i).
        const ChatRoomsState s = container_.read(chatRoomsProvider);
        const int i = s.indexOf("room-dm-ann");
        return i >= 0 && s.rooms.at(i).lastMessage && s.rooms.at(i).lastMessage->preview == "Pager is quiet";
      },
      std::chrono::seconds(15)));
}

// The id and the sequence number come from the same n, so picked(30) is room-ops.m30. No text is
// set: what an encrypted message says can only come from the map given to setPicked.
ChatMessage picked(int n, bool encrypted = false) {
  ChatMessage m;
  m.id = QString("room-ops.m%1").arg(n);
  m.seq = n;
  m.encrypted = encrypted;
  return m;
}

// What goes and what the sheet says: the first twenty in room order, decrypted text into a plain
// chat only after the question, nothing at all from messages this device cannot read.
TEST_F(RoomDetailsOnServer, ForwardTakesTwentyAsksBeforePlainTextAndReportsItsCounts) {
  ASSERT_TRUE(waitUntil([&] { return container_.read(chatRoomsProvider).loaded; }));
  // Only m30 has decrypted text. The encrypted m31 and m32 used below have none and count as
  // unreadable.
  const QHash<QString, QString> read{{"room-ops.m30", "the decrypted words"}};
  QList<ChatMessage> twentyFive;
  // Runs from 35 down to 11, which is 25 messages. In room order the first twenty are m11 to m30,
  // and the other five, m31 to m35, are skipped.
  for (int n = 35; n >= 11; --n) twentyFive.append(picked(n));  // out of order on purpose
  struct Case {
    const char* name;
    QList<ChatMessage> messages;
    std::optional<bool> agree;  // the question's answer; none: no question
    // Messages left out before anything is sent, either beyond the twenty or encrypted without
    // decrypted text. Text held back by a refused question is not counted: that row expects 0.
    int skipped;
    bool nothing;
    QStringList forwardedIds;  // first and last of the one forward request, and how many
    int forwardedCount;
    // Targets that received everything. The refused row has 0, because its one target got the
    // plain message but not the decrypted one; -1 marks the row where forward() must do nothing.
    int reached;
    QString key;
    QVariantMap values;
    QString newText;  // what the target room receives as a new message
  } cases[] = {
      {"twenty-five plain",
       twentyFive,
       std::nullopt,
       5,
       false,
       {"room-ops.m11", "room-ops.m30"},
       20,
       1,
       "app.chat_collab.forwarded_to",
       {{"count", 1}},
       {}},
      {"decrypted text, agreed",
       {picked(30, true), picked(31, true)},
       true,
       1,
       false,
       {},
       0,
       1,
       "app.chat_collab.forwarded_to",
       {{"count", 1}},
       "the decrypted words"},
      {"plain and decrypted, refused",
       {picked(40), picked(30, true)},
       false,
       0,
       false,
       {"room-ops.m40", "room-ops.m40"},
       1,
       0,
       "app.chat_collab.forward_partial",
       {{"ok", 0}, {"failed", 1}},
       {}},
      {"nothing readable", {picked(31, true), picked(32, true)}, std::nullopt, 2, true, {}, 0, -1, {}, {}, {}},
  };
  for (const Case& c : cases) {
    // Adds the case's name to each failure in the loop body, so the checks below need not repeat
    // it.
    SCOPED_TRACE(c.name);
    hub::ForwardState forward;
    forward.setContainer(&container_);
    forward.start();
    forward.setPicked("room-ops", c.messages, read);
    EXPECT_EQ(forward.skipped(), c.skipped);
    EXPECT_EQ(forward.nothingToForward(), c.nothing);
    forward.toggle("room:room-dm-ann");
    // Emptied after the sheet is set up and just before forwarding, so that the log checked below
    // does not hold the requests of the case before.
    server_.clearRequests();
    QSignalSpy done(&forward, &hub::ForwardState::finished);
    forward.forward();
    // Decrypted text would leave as plain text, so forward() stops at a question and goes on only
    // when answer() is called.
    if (c.agree) {
      ASSERT_TRUE(waitUntil([&] { return !forward.question().isEmpty(); }, std::chrono::seconds(15)));
      EXPECT_EQ(forward.question().value("confirmKey"), "app.chat_collab.forward_plain_confirm");
      forward.answer(*c.agree);
    }
    if (c.reached < 0) {
      // Nothing went: the button does nothing and no request left.
      EXPECT_FALSE(forward.busy());
      // With nothing to forward the call ends on the spot, so these checks need no wait.
      EXPECT_TRUE(done.isEmpty());
      EXPECT_TRUE(server_.requests().isEmpty());
      continue;
    }
    ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }, std::chrono::seconds(15)));
    EXPECT_EQ(done.at(0).at(0).toInt(), c.reached);
    EXPECT_EQ(done.at(0).at(1).toString(), c.key);
    EXPECT_EQ(done.at(0).at(2).toMap(), c.values);
    QList<QJsonObject> forwards;
    for (const QJsonValue& v : server_.requests())
      if (v["method"] == "POST" && v["path"] == "/api/v1/chat/forward")
        forwards.append(QJsonDocument::fromJson(v["body_text"].toString().toUtf8()).object());
    // All plain messages go in one request, whatever their number. The agreed row sends none,
    // since its text goes as a new message; the refused row still forwards m40 and drops only m30.
    ASSERT_EQ(forwards.size(), c.forwardedCount > 0 ? 1 : 0);
    if (!forwards.isEmpty()) {
      const QJsonArray ids = forwards[0]["message_ids"].toArray();
      EXPECT_EQ(ids.size(), c.forwardedCount);
      // The messages were picked from m35 down, so m11 first and m30 last show that the ids were
      // put in room order before the cut.
      EXPECT_EQ(ids.first().toString(), c.forwardedIds.first());
      EXPECT_EQ(ids.last().toString(), c.forwardedIds.last());
    }
    if (!c.newText.isEmpty()) {
      const QJsonObject page =
          QJsonDocument::fromJson(
              server_.plain("GET", "/api/v1/chat/rooms/room-dm-ann/messages?limit=1", {}, server_.signIn()).body)
              .object();
      const QJsonObject copy = page.value("items").toArray().last().toObject();
      EXPECT_EQ(copy.value("body").toString(), c.newText);
      // Decrypted text arrives as an ordinary message, without the forwarded mark that a copy made
      // by the server carries.
      EXPECT_FALSE(copy.value("forwarded").toBool());
    }
  }
}

}  // namespace

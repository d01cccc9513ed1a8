/*
 * Requests are answered from an in-memory list of messages that the test fills, and each one is
 * recorded before it is answered or fails, so a test can check what was asked as well as what came
 * back. The fixture's make() wires a state to that server through ChatRoomDeps, with the room list
 * reduced to one optional room that the state reads and writes through two callbacks. The
 * decryptor and the key watch are copied into the deps there, so a test sets them before it calls
 * make().
 */
#pragma once
// What the tests of an open room's state share: a room on a pretend server behind the room's
// calls (FakeRoom), its messages and list entries, and a fixture that makes the state over them.
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/room_history.h"
#include "app/chat/service/room_messages_api.h"

#include "app/chat/model/chat_error.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/fake_clock.h"
#include "app/platform/async/promise.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace tarn::chat::fakes {

inline const QString kRoom = QStringLiteral("r1");
inline const QString kMe = QStringLiteral("u-me");

// The id follows from the seq, so seq 71 is found as "m71". The creation time is the same for
// every message, which leaves seq to tell their order.
inline ChatMessage serverMessage(qint64 seq, const QString& body, const QString& sender = QStringLiteral("u-ann")) {
  return ChatMessage::fromJson(QJsonObject{{"id", QStringLiteral("m%1").arg(seq)},
                                           {"room_id", kRoom},
                                           {"body", body},
                                           {"created_at", "2026-03-01T09:00:00Z"},
                                           {"mentions", QJsonArray()},
                                           {"reactions", QJsonArray()},
                                           {"reply_count", 0},
                                           {"seq", seq},
                                           {"version", 0},
                                           {"sender_user_id", sender}});
}

// last_seq stays 100 whatever the server holds, and unread is counted from it: a read mark of 90
// gives 10 unread.
inline ChatRoom listRoom(qint64 myLastRead, std::optional<bool> e2e = std::nullopt) {
  QJsonObject o{{"id", kRoom},
                {"kind", "group"},
                {"name", "R"},
                {"room_type", "discussion"},
                {"activity_at", "2026-03-01T09:00:00Z"},
                {"created_at", "2026-01-01T09:00:00Z"},
                {"can_manage", false},
                {"can_post", true},
                {"legal_hold", false},
                {"member_count", 2},
                {"last_seq", 100},
                {"my_last_read_seq", myLastRead},
                {"unread", 100 - myLastRead},
                {"my_muted", false},
                {"my_role", "member"},
                {"version", 1}};
  // Without a value the key is left out, so the reader meets an absent flag and not a false one.
  if (e2e) o.insert("e2e_enabled", *e2e);
  return ChatRoom::fromJson(o);
}

// The bounds of one page request. Both are exclusive, and with neither set the newest page is
// meant.
struct Call {
  std::optional<qint64> after;
  std::optional<qint64> before;
  bool operator==(const Call&) const = default;
};

// A room on a pretend server, behind the calls a room state makes: its messages, the requests
// it saw, and knobs for failures and for holding replies back.
class FakeRoom : public RoomMessagesApi {
 public:
  QList<ChatMessage> messages;
  QList<Call> pageCalls;
  QList<qint64> readMarks;
  QList<qint64> deliveredMarks;
  QList<SendMessageRequest> sends;  // body, client id, parent, encrypted
  QList<QString> edits;             // the texts edits sent
  QList<QString> deletes;           // the ids deletions sent
  // While this is empty loadRoom fails, just as with detailFails.
  std::optional<ChatRoomDetail> detail;
  bool detailFails = false;
  // A hold is set before the request and resolved by the test to let the waiting reply go on.
  std::optional<platform::Promise<void>> holdDetail;
  std::optional<platform::Promise<void>> holdSend;
  std::optional<platform::Promise<void>> holdNewestPage;  // the reply is read, then held back
  bool sendFails = false;
  bool alwaysMore = false;
  int detailLoads = 0;

  // With `after` the page is the oldest part of the window, otherwise its newest 50. Of seqs 1 to
  // 120 a request without bounds starts at index 70, which is seq 71; before 71 the window holds
  // 70 messages and the page is 21 to 70.
  ChatMessagePage pageFor(std::optional<qint64> after, std::optional<qint64> before) const {
    QList<ChatMessage> window;
    for (const ChatMessage& m : messages)
      if ((!after || m.seq > *after) && (!before || m.seq < *before)) window.append(m);
    ChatMessagePage page;
    page.hasMore = alwaysMore || window.size() > kRoomPageSize;
    page.items = after ? window.mid(0, kRoomPageSize) : window.mid(std::max<qsizetype>(0, window.size() - 50));
    return page;
  }

  // The new seq is one above the last entry, so the list must stay in ascending order: after seqs
  // 1 to 10 the next is 11.
  ChatMessage accept(const QString& body, bool encrypted) {
    const qint64 seq = messages.isEmpty() ? 1 : messages.last().seq + 1;
    ChatMessage m = serverMessage(seq, body, kMe);
    if (encrypted) m.encrypted = true;
    messages.append(m);
    return m;
  }

  // The calls for a room state; not owned: the room is the test's and outlives the state.
  std::shared_ptr<RoomMessagesApi> calls() { return std::shared_ptr<RoomMessagesApi>(std::shared_ptr<void>(), this); }

  QCoro::Task<ChatMessagePage> fetchMessages(QString, int, std::optional<qint64> after,
                                             std::optional<qint64> before) override {
    pageCalls.append({after, before});
    ChatMessagePage page = pageFor(after, before);
    // A request with a bound is never held. The page was filled before the wait, so a message
    // appended meanwhile is missing from this reply.
    if (holdNewestPage && !after && !before) co_await *holdNewestPage;
    co_return page;
  }
  QCoro::Task<ChatRoomDetail> loadRoom(QString) override {
    ++detailLoads;
    if (holdDetail) co_await *holdDetail;
    // Checked after the hold, so a test may still set the detail or the failure while the reply
    // waits.
    if (detailFails || !detail) throw core::ApiFailure{};
    co_return *detail;
  }
  QCoro::Task<void> markRead(QString, qint64 seq) override {
    readMarks.append(seq);
    co_return;
  }
  QCoro::Task<void> markDelivered(QString, qint64 seq) override {
    deliveredMarks.append(seq);
    throw ChatError{};  // a failed delivered mark is not repeated for the same seq
    // Never reached, but it makes this a coroutine; without it the error would leave the call
    // itself and not the awaited task.
    co_return;
  }
  QCoro::Task<ChatMessage> sendText(QString, QString body, QString clientId, std::optional<QString> parent,
                                    QList<QString>, std::optional<QString>) override {
    SendMessageRequest r;
    r.body = body;
    r.clientId = clientId;
    r.parentId = parent;
    sends.append(r);
    if (holdSend) co_await *holdSend;
    // A failing send is recorded in sends but adds no message to the room.
    if (sendFails) throw ChatError{};
    co_return accept(body, false);
  }
  QCoro::Task<ChatMessage> sendEncrypted(QString, QString ciphertext, QString clientId) override {
    SendMessageRequest r;
    r.body = ciphertext;
    r.clientId = clientId;
    r.encrypted = true;
    sends.append(r);
    co_return accept(ciphertext, true);
  }
  QCoro::Task<ChatMessage> editMessage(QString, QString id, QString text) override {
    edits.append(text);
    // The answer carries seq 1 whatever the id, and the stored message keeps its old text, so a
    // later page does not show the edit.
    ChatMessage m = serverMessage(1, text, kMe);
    m.id = id;
    co_return m;
  }
  QCoro::Task<void> deleteMessage(QString, QString id) override {
    deletes.append(id);
    co_return;
  }
};

inline ChatRoomDetail detailWith(bool e2e) {
  ChatRoomDetail d;
  d.room = listRoom(0, e2e);
  return d;
}

// Counts up, so that tests can tell client ids apart and foresee them.
class CountingRandom : public platform::RandomSource {
 public:
  // A call gives one repeated byte: bytes(3) is 01 01 01 at first, then 02 02 02.
  QByteArray bytes(qsizetype count) override { return QByteArray(count, char(++n_)); }

 private:
  int n_ = 0;
};

class RoomStateTest : public ::testing::Test {
 protected:
  std::shared_ptr<ChatRoomState> make(std::optional<ChatRoom> inList = std::nullopt, RoomEncryptor encrypt = {}) {
    list = inList;
    ChatRoomDeps deps;
    deps.calls = server.calls();
    // The id is ignored: whatever room is asked for, the answer is the one entry in `list`.
    deps.roomInList = [this](const QString&) { return list; };
    deps.upsertRoom = [this](const ChatRoom& r) { list = r; };
    deps.myUserId = kMe;
    deps.clock = &clock;
    deps.random = &random;
    deps.encrypt = std::move(encrypt);
    deps.decrypt = decrypt;
    deps.watchKeys = watchKeys;
    state = ChatRoomState::create(kRoom, std::move(deps));
    return state;
  }
  // Both ends are included. Nothing is sorted, so further calls must go on upwards, as 1 to 10 and
  // then 11 to 2000.
  void seed(qint64 from, qint64 to) {
    for (qint64 s = from; s <= to; ++s) server.messages.append(serverMessage(s, QStringLiteral("text %1").arg(s)));
  }
  static QList<qint64> seqs(const QList<ChatMessage>& ms) {
    QList<qint64> out;
    for (const ChatMessage& m : ms) out.append(m.seq);
    return out;
  }

  FakeRoom server;
  RoomDecryptor decrypt;
  RoomKeysWatch watchKeys;
  std::optional<ChatRoom> list;
  platform::FakeClock clock;
  CountingRandom random;
  // Declared last, so the fixture's reference goes first, while the server, clock and random
  // source that the state points to still exist.
  std::shared_ptr<ChatRoomState> state;
};

}  // namespace tarn::chat::fakes

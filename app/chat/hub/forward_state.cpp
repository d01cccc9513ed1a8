#include "app/chat/hub/forward_state.h"

#include "app/chat/hub/room_list_actions.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/public/chat_guards.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/colleague_directory.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSet>

namespace tarn::chat::hub {

namespace {

class ForwardApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QJsonObject> forward(QJsonObject body) const {
    platform::RequestOptions options =
        compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("chat/forward")), {}, body);
    QCoro::Task<platform::Response> sending = send(std::move(options));
    const platform::Response reply = co_await std::move(sending);
    co_return objectOf(reply);
  }
};

QJsonArray array(const QStringList& list) {
  QJsonArray a;
  for (const QString& s : list) a.append(s);
  return a;
}

}  // namespace

QList<ForwardRow> forwardRows(const QList<ChatRoom>& rooms, const QList<contacts::DirectoryEntry>& people,
                              const QString& myId, const QString& query, const QStringList& pickedRooms,
                              const QStringList& pickedPeople, const QString& untitled) {
  const QString q = query.trimmed().toLower();
  const bool full = pickedRooms.size() + pickedPeople.size() >= kForwardLimit;
  QList<ForwardRow> rows;
  QSet<QString> peers;
  for (const ChatRoom& r : rooms) {
    if (r.peerUserId) peers.insert(*r.peerUserId);
    if (r.archivedAt || !r.canPost) continue;
    if (!q.isEmpty() && !r.name.toLower().contains(q)) continue;
    const bool picked = pickedRooms.contains(r.id);
    rows.append({QStringLiteral("room:") + r.id, QStringLiteral("room"), r.id, r.name.isEmpty() ? untitled : r.name,
                 picked, picked || !full});
  }
  QSet<QString> seen;
  for (const contacts::DirectoryEntry& p : people) {
    if (p.userId.isEmpty() || p.userId == myId || peers.contains(p.userId) || seen.contains(p.userId)) continue;
    seen.insert(p.userId);
    if (!q.isEmpty() && !p.name.toLower().contains(q)) continue;
    const bool picked = pickedPeople.contains(p.userId);
    rows.append(
        {QStringLiteral("person:") + p.userId, QStringLiteral("person"), p.userId, p.name, picked, picked || !full});
  }
  return rows;
}

QJsonObject forwardRequestBody(const QStringList& messageIds, const QString& fromRoomId, const QStringList& toRooms,
                               const QStringList& toPeople) {
  return {{QStringLiteral("message_ids"), array(messageIds)},
          {QStringLiteral("room_id"), fromRoomId},
          {QStringLiteral("to_room_ids"), array(toRooms)},
          {QStringLiteral("to_user_ids"), array(toPeople)}};
}

ForwardState::ForwardState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<ForwardRow>>(
          [](const ForwardRow& r) { return r.key; },
          std::vector<platform::ListRole<ForwardRow>>{
              platform::listRole("rowKey", &ForwardRow::key), platform::listRole("kind", &ForwardRow::kind),
              platform::listRole("itemId", &ForwardRow::id), platform::listRole("title", &ForwardRow::title),
              platform::listRole("picked", &ForwardRow::picked),
              platform::listRole("rowEnabled", &ForwardRow::enabled)})) {}

ForwardState::~ForwardState() {
  *alive_ = false;
  releaseSubscriptions();
}

void ForwardState::start() {
  if (started_) return;
  started_ = true;
  watch(hubCurrentUserIdProvider, [this](const QString& id) {
    myId_ = id;
    rebuild();
  });
  watch(chatRoomsProvider, [this](const ChatRoomsState& s) {
    rooms_ = s.rooms;
    rebuild();
  });
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& s) {
    people_ = s.entries;
    rebuild();
  });
}

void ForwardState::setQuery(const QString& q) {
  if (q == query_) return;
  query_ = q;
  rebuild();
}

void ForwardState::setUntitled(const QString& t) {
  if (t == untitled_) return;
  untitled_ = t;
  rebuild();
}

void ForwardState::rebuild() {
  if (!started_) return;
  try {
    rows_->setItems(forwardRows(rooms_, people_, myId_, query_, pickedRooms_, pickedPeople_, untitled_));
  } catch (const platform::ListModelError&) {
    // A repeated id: the rows stay as they were.
  }
  emit changed();
}

void ForwardState::toggle(const QString& key) {
  const bool room = key.startsWith(u"room:");
  const QString id = key.section(u':', 1);
  if (id.isEmpty() || (!room && !key.startsWith(u"person:"))) return;
  QStringList& list = room ? pickedRooms_ : pickedPeople_;
  if (list.contains(id))
    list.removeAll(id);
  else if (!limitReached())
    list.append(id);
  rebuild();
}

void ForwardState::forward(const QStringList& messageIds, const QString& fromRoomId) {
  if (!started_ || busy_ || count() == 0 || messageIds.isEmpty()) return;
  busy_ = true;
  emit changed();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  const QJsonObject body = forwardRequestBody(messageIds, fromRoomId, pickedRooms_, pickedPeople_);
  platform::ProviderContainer* c = &container();
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QJsonObject body, std::shared_ptr<bool> alive, ForwardState* self,
         platform::ProviderContainer* c) -> QCoro::Task<void> {
        std::function<QCoro::Task<QJsonObject>()> call = [api, body] { return api->group<ForwardApi>().forward(body); };
        QCoro::Task<QJsonObject> sending = guardChatCallCodeOnly<QJsonObject>(std::move(call));
        bool ok = true;
        try {
          const QJsonObject reply = co_await std::move(sending);
          for (const QJsonValue& item : reply.value(QStringLiteral("items")).toArray())
            if (!item.toObject().value(QStringLiteral("code")).toString().isEmpty()) ok = false;
        } catch (const std::exception&) {
          platform::noteHandledFailure("chat.hub", "the forward failed");
          ok = false;
        }
        if (!*alive) co_return;
        self->busy_ = false;
        c->readNotifier(chatRoomsProvider).refreshHead();
        emit self->changed();
        emit self->finished(
            ok, ok ? QStringLiteral("app.chat_collab.forward_done") : QStringLiteral("app.chat_collab.forward_failed"));
      }(std::move(api), body, alive_, this, c),
      QStringLiteral("[chat] forward"));
}

}  // namespace tarn::chat::hub

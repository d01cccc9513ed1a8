/*
 * Reads the pending requests of the page's current room and sends decisions on them. load() stores
 * a reply in read_ and asks the page to rebuild, while decide() goes through the page's run() and
 * loads again after success.
 */
#include "app/chat/hub/room_join_requests.h"

#include "app/chat/hub/room_details_api.h"
#include "app/chat/hub/room_details_state.h"
#include "app/chat/public/chat_guards.h"
#include "app/chat/service/chat_room_setup_api.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonArray>

namespace tarn::chat::hub {

// The page is also the QObject parent and deletes this object, which keeps the page_ reference
// valid for as long as it is used.
RoomJoinRequests::RoomJoinRequests(RoomDetailsState& page)
    : QObject(&page),
      page_(page),
      rows_([](const JoinRequestRow& r) { return r.userId; },
            {platform::listRole("userId", &JoinRequestRow::userId), platform::listRole("name", &JoinRequestRow::name),
             platform::listRole("note", &JoinRequestRow::note)}) {}

// Returns at once. A failed read is only noted, and the rows stay as they were.
void RoomJoinRequests::load() {
  std::shared_ptr<core::ApiClient> api = page_.api();
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString roomId, std::shared_ptr<bool> alive,
         RoomJoinRequests* self) -> QCoro::Task<void> {
        std::function<QCoro::Task<QJsonObject>()> load = [api, roomId] {
          return api->group<RoomDetailsApi>().call(QStringLiteral("GET"),
                                                   roomPath(roomId).seg(QStringLiteral("join-requests")));
        };
        QCoro::Task<QJsonObject> loading = guardChatCall<QJsonObject>(std::move(load));
        // Turns an exception from the call or the parsing into an Outcome. The by-reference
        // captures hold because the enclosing coroutine stays suspended until this attempt ends.
        QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
          const QJsonObject page = co_await std::move(loading);
          QList<JoinRequestRow> rows;
          for (const QJsonValue& v : page.value(QStringLiteral("items")).toArray()) {
            const QJsonObject o = v.toObject();
            const QString user = o.value(QStringLiteral("user_id")).toString();
            // The user id is both the row's key and what decide() sends, so an entry without one
            // is skipped. A reply without an "items" array gives an empty list.
            if (user.isEmpty()) continue;
            rows.append(
                {user, o.value(QStringLiteral("display_name")).toString(), o.value(QStringLiteral("note")).toString()});
          }
          // alive is tested first because self dangles once the page is gone. The id test drops a
          // reply for a room the page has since left.
          if (!*alive || self->page_.roomId() != roomId) co_return;
          // Only the source is replaced here; the visible rows change when fill() copies it into
          // the model.
          self->read_ = std::move(rows);
          self->page_.rebuild();
        });
        const platform::Outcome<void> ran = co_await std::move(attempt);
        if (!ran) {
          platform::noteHandledFailure("chat.hub",
                                       "the join requests were not read; the "
                                       "section keeps what it showed",
                                       ran.failure());
        }
      }(api, page_.roomId(), page_.alive(), this),
      QStringLiteral("[chat] join requests"));
}

// The busy key carries the user id, "req-u7" for user u7, so the page can tell which row is
// working.
void RoomJoinRequests::decide(const QString& userId, bool approve) {
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  std::shared_ptr<bool> alive = page_.alive();
  RoomJoinRequests* self = this;
  page_.run(QStringLiteral("req-") + userId, [api, id, userId, approve, alive, self]() -> QCoro::Task<void> {
    QCoro::Task<void> c = api->group<ChatRoomSetupApi>().decideJoinRequest(id, userId, approve);
    co_await std::move(c);
    // Reached only when the decision succeeded; a failure throws past it to run(), leaving the
    // list unread.
    if (*alive) self->load();
  });
}

}  // namespace tarn::chat::hub

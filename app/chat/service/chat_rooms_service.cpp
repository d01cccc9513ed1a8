/*
 * Sends the chat's room requests and hands back their replies. The request methods take one road:
 * an API group from the shared ApiClient, the call wrapped in a lambda, the lambda given to
 * guardRoomCall or guardChatCall, and the guarded task awaited, so a failure surfaces at the
 * caller's co_await. Some replies are cut down on the way to a small view or a single number. The
 * providers at the end build the service over the account's client and read a room's pinned ids
 * through it.
 */
#include "app/chat/public/chat_rooms_service.h"

#include "app/chat/public/chat_archive_calls.h"
#include "app/chat/public/chat_block_calls.h"
#include "app/chat/public/chat_directory_calls.h"
#include "app/chat/public/chat_guards.h"
#include "app/chat/public/chat_message_calls.h"
#include "app/chat/public/chat_room_admin_calls.h"
#include "app/chat/public/collab_replies.h"
#include "app/chat/service/chat_api.h"
#include "app/chat/service/chat_room_setup_api.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"

namespace tarn::chat {

// The parts are built from api_ because the parameter has already been moved from. Members
// initialise in declaration order, so api_ must stay declared ahead of the parts.
ChatRoomsService::ChatRoomsService(std::shared_ptr<core::ApiClient> api)
    : api_(std::move(api)),
      messages_(std::make_unique<ChatMessageCalls>(api_)),
      admin_(std::make_unique<ChatRoomAdminCalls>(api_)),
      blocks_(std::make_unique<ChatBlockCalls>(api_)),
      directory_(std::make_unique<ChatDirectoryCalls>(api_)),
      archives_(std::make_unique<ChatArchiveCalls>(api_)) {}

// Defined here, where the includes above complete the part types that the unique_ptr members
// delete.
ChatRoomsService::~ChatRoomsService() = default;

ChatApi& ChatRoomsService::api() { return api_->group<ChatApi>(); }

// Each call names its ChatApi task before awaiting it (no temporaries inside co_await).

QCoro::Task<ChatRoomPage> ChatRoomsService::fetchRoomsHead(std::optional<QString> cursor) {
  // The lambda holds a plain pointer to the group across the await, so the service and its client
  // must outlive the running call. The same goes for the methods below.
  ChatApi* a = &api();
  QCoro::Task<ChatRoomPage> guarded =
      guardRoomCall<ChatRoomPage>([a, cursor] { return a->listRooms(cursor, std::nullopt, std::nullopt, 50); });
  co_return co_await std::move(guarded);
}

QCoro::Task<ChatRoomDetail> ChatRoomsService::loadRoom(QString roomId) {
  ChatApi* a = &api();
  QCoro::Task<ChatRoomDetail> guarded = guardRoomCall<ChatRoomDetail>([a, roomId] { return a->getRoom(roomId); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::sendTyping(QString roomId) {
  ChatApi* a = &api();
  // The acknowledgement's content is dropped, but a failed call still throws out of the await.
  QCoro::Task<TypingAck> guarded = guardRoomCall<TypingAck>([a, roomId] { return a->sendTyping(roomId); });
  (void)co_await std::move(guarded);
}

QCoro::Task<RoomPresenceView> ChatRoomsService::announcePresence(QString roomId) {
  ChatApi* a = &api();
  QCoro::Task<RoomPresence> guarded = guardRoomCall<RoomPresence>([a, roomId] { return a->putPresence(roomId); });
  const RoomPresence reply = co_await std::move(guarded);
  RoomPresenceView view;
  view.viewers = reply.viewing;
  // The peer is filled in only when the reply has one; otherwise view.peer keeps its default,
  // which is not the same as a peer who is offline.
  if (reply.peer) view.peer = RoomPresenceView::Peer{reply.peer->online, reply.peer->lastSeenAt};
  co_return view;
}

QCoro::Task<void> ChatRoomsService::endPresence(QString roomId) {
  ChatApi* a = &api();
  QCoro::Task<void> guarded = guardRoomCall<void>([a, roomId] { return a->deletePresence(roomId); });
  co_await std::move(guarded);
}

QCoro::Task<ChatRoom> ChatRoomsService::setRoomListFlags(QString roomId, std::optional<bool> pinned,
                                                         std::optional<bool> archived) {
  ChatApi* a = &api();
  // An argument left unset stays unset in the request: pinned = true with no archived hands over
  // one flag and does not turn the other into false.
  RoomListFlags flags;
  flags.pinned = pinned;
  flags.archived = archived;
  QCoro::Task<ChatRoom> guarded =
      guardChatCall<ChatRoom>([a, roomId, flags] { return a->setRoomListFlags(roomId, flags); });
  co_return co_await std::move(guarded);
}

QCoro::Task<void> ChatRoomsService::setRoomNotify(QString roomId, bool muted, std::optional<QString> duration,
                                                  std::optional<bool> mentionsNotify, std::optional<ChatTime> until) {
  ChatApi* a = &api();
  // The duration and the end time are passed on independently; nothing here chooses between them.
  // An until of 18:00 at UTC+2 goes out as 16:00 UTC, the same instant.
  RoomNotifyPrefs prefs;
  prefs.muted = muted;
  prefs.duration = duration;
  prefs.mentionsNotify = mentionsNotify;
  // The server reads the end of a mute as UTC.
  if (until) prefs.until = ChatTime::fromDateTime(until->dateTime().toUTC());
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId, prefs] { return a->setRoomNotify(roomId, prefs); });
  co_await std::move(guarded);
}

QCoro::Task<qint64> ChatRoomsService::clearRoom(QString roomId, bool deleteChat) {
  ChatApi* a = &api();
  const ClearChatRequest request{deleteChat};
  QCoro::Task<ClearMark> guarded =
      guardChatCall<ClearMark>([a, roomId, request] { return a->clearRoom(roomId, request); });
  const ClearMark mark = co_await std::move(guarded);
  // The caller gets the sequence number from the server's reply, not one worked out here.
  co_return mark.clearedSeq;
}

QCoro::Task<void> ChatRoomsService::leaveRoom(QString roomId, QString myUserId) {
  // Leaving is the removal of one's own membership, so a blank id is refused before any request is
  // made. Trimming serves this test alone: "  " is refused, while an id with text in it is sent
  // exactly as given. As this is a coroutine, the throw reaches the caller when the task is
  // awaited.
  if (myUserId.trimmed().isEmpty()) {
    ChatError refused;
    refused.kind = ChatErrorKind::generic;
    refused.detail = QStringLiteral("own user id not known");
    throw refused;
  }
  ChatRoomSetupApi* a = &api_->group<ChatRoomSetupApi>();
  QCoro::Task<void> guarded = guardChatCall<void>([a, roomId, myUserId] { return a->removeMember(roomId, myUserId); });
  co_await std::move(guarded);
}

QCoro::Task<CallTargets> ChatRoomsService::getCallTargets(QString roomId) {
  ChatApi* a = &api();
  QCoro::Task<CallTargets> guarded = guardRoomCall<CallTargets>([a, roomId] { return a->getCallTargets(roomId); });
  co_return co_await std::move(guarded);
}

const platform::Provider<std::shared_ptr<ChatRoomsService>> roomServiceProvider(
    QStringLiteral("roomServiceProvider"), [](platform::Ref& ref) {
      const std::shared_ptr<core::ApiClient> account = ref.watch(core::apiClientProvider);
      // An ApiClient of its own over the account's client and base URL.
      return std::make_shared<ChatRoomsService>(
          std::make_shared<core::ApiClient>(account->httpClient(), account->baseUrl()));
    });

namespace {

// Asks for the pin list first and falls back to the room's detail when the server has no such
// route. The service is taken by value so that it lives through both requests.
QCoro::Task<QStringList> readPins(std::shared_ptr<ChatRoomsService> service, QString roomId) {
  try {
    QCoro::Task<QStringList> fetching = service->messages().fetchPins(roomId);
    QStringList ids = co_await std::move(fetching);
    co_return ids;
  } catch (const core::ApiFailure& e) {
    // A missing route falls out of the handler to the fallback below, which cannot run in here
    // because co_await is not allowed inside a catch block. Other failures go on to the caller.
    if (!e.routeMissing) throw;
  }
  QCoro::Task<ChatRoomDetail> loading = service->loadRoom(roomId);
  const ChatRoomDetail detail = co_await std::move(loading);
  QStringList ids;
  // The detail names at most one pinned message, so the fallback gives a list of one id or an
  // empty one.
  if (detail.room.pinnedMessageId) ids.append(*detail.room.pinnedMessageId);
  co_return ids;
}

}  // namespace

const platform::Family<QString, platform::FutureProvider<QStringList>> pinnedIdsProvider(
    QStringLiteral("pinnedIdsProvider"),
    [](const QString& roomId) {
      // This lambda is no coroutine itself: it uses ref before any wait and returns the task of
      // readPins(), which has its own copies of the service and the room id. The task therefore
      // does not depend on the lambda's captures staying alive.
      return [roomId](platform::Ref& ref) -> QCoro::Task<QStringList> {
        std::shared_ptr<ChatRoomsService> service = ref.watch(roomServiceProvider);
        return readPins(std::move(service), roomId);
      };
    },
    platform::Retention::autoDispose);

}  // namespace tarn::chat

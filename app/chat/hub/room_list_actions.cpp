#include "app/chat/hub/room_list_actions.h"

#include "app/chat/model/chat_record_io.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/service/chat_guards.h"
#include "app/core/accounts/account_providers.h"
#include "app/types/state/me_profile_state.h"

#include <functional>

namespace tarn::chat::hub {

namespace {

constexpr const char* kActionNames[] = {"pin",       "unpin", "mute",       "unmute", "archive",
                                        "unarchive", "clear", "deleteChat", "leave"};

core::ApiPath roomPath(const QString& roomId) { return core::ApiPath(QStringLiteral("chat/rooms")).id(roomId); }

QJsonValue orNull(const std::optional<bool>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

}  // namespace

QString memberName(RoomAction a) { return QString::fromLatin1(kActionNames[int(a)]); }

std::optional<RoomAction> roomActionNamed(const QString& name) {
  for (int i = 0; i < int(std::size(kActionNames)); ++i)
    if (name == QLatin1String(kActionNames[i])) return RoomAction(i);
  return std::nullopt;
}

QString memberName(RoomOutcome o) {
  switch (o) {
    case RoomOutcome::changed:
      return QStringLiteral("changed");
    case RoomOutcome::cleared:
      return QStringLiteral("cleared");
    case RoomOutcome::gone:
      return QStringLiteral("gone");
    case RoomOutcome::none:
      break;
  }
  return QStringLiteral("none");
}

QString wireText(MuteChoice c) {
  switch (c) {
    case MuteChoice::hours8:
      return QStringLiteral("8h");
    case MuteChoice::week:
      return QStringLiteral("1w");
    case MuteChoice::always:
      return QStringLiteral("always");
    case MuteChoice::until:
      break;
  }
  return QStringLiteral("until");
}

std::optional<MuteChoice> muteChoiceNamed(const QString& wire) {
  for (MuteChoice c : {MuteChoice::hours8, MuteChoice::week, MuteChoice::always, MuteChoice::until})
    if (wireText(c) == wire) return c;
  return std::nullopt;
}

std::optional<QDateTime> muteUntilFrom(MuteChoice c, const QDateTime& now, const std::optional<QDateTime>& until) {
  switch (c) {
    case MuteChoice::hours8:
      return now.addSecs(8 * 3600);
    case MuteChoice::week:
      return now.addDays(7);
    case MuteChoice::always:
      return std::nullopt;
    case MuteChoice::until:
      break;
  }
  return until;
}

bool roomMutedAt(const ChatRoom& room, const QDateTime& now) {
  if (!room.myMuted) return false;
  return !room.myMutedUntil || room.myMutedUntil->dateTime() > now;
}

QList<RoomMenuEntry> roomRowMenu(const ChatRoom& room, const QDateTime& now) {
  QList<RoomMenuEntry> out;
  auto add = [&out](RoomAction a, const char* label, const char* suffix, bool destructive = false) {
    out.append({a, QString::fromLatin1(label), QStringLiteral("chat-room-") + QLatin1String(suffix), destructive});
  };
  if (!room.myPinnedAt && !room.myArchivedAt) add(RoomAction::pin, "app.chat_x.pin_chat", "pin");
  if (room.myPinnedAt) add(RoomAction::unpin, "app.chat_x.unpin_chat", "unpin");
  if (roomMutedAt(room, now))
    add(RoomAction::unmute, "app.chat_x.unmute", "unmute");
  else
    add(RoomAction::mute, "app.chat_x.mute_title", "mute");
  if (!room.myArchivedAt)
    add(RoomAction::archive, "app.chat_x.archive_chat", "archive");
  else
    add(RoomAction::unarchive, "app.chat_x.unarchive_chat", "unarchive");
  add(RoomAction::clear, "app.chat_x.clear", "clear");
  add(RoomAction::deleteChat, "app.chat_x.delete_chat", "deleteChat", true);
  if (!room.isDirect() && room.canLeave != std::optional<bool>(false))
    add(RoomAction::leave, "app.chat.leave", "leave", true);
  return out;
}

QJsonObject roomListFlagsBody(std::optional<bool> archived, std::optional<bool> pinned) {
  return {{QStringLiteral("archived"), orNull(archived)}, {QStringLiteral("pinned"), orNull(pinned)}};
}

QJsonObject roomMuteBody(const MuteSelection& s) {
  if (!s.choice)
    return {{QStringLiteral("duration"), QJsonValue::Null},
            {QStringLiteral("mentions_notify"), QJsonValue::Null},
            {QStringLiteral("muted"), false},
            {QStringLiteral("until"), QJsonValue::Null}};
  const bool until = *s.choice == MuteChoice::until;
  return {{QStringLiteral("duration"), until ? QJsonValue(QJsonValue::Null) : QJsonValue(wireText(*s.choice))},
          {QStringLiteral("mentions_notify"), s.mentionsNotify},
          {QStringLiteral("muted"), true},
          {QStringLiteral("until"),
           until && s.until ? QJsonValue(s.until->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")))
                            : QJsonValue(QJsonValue::Null)}};
}

ChatRoom mutedCopy(const ChatRoom& room, const MuteSelection& s, const QDateTime& now) {
  ChatRoomChange change;
  change.myMuted = s.choice.has_value();
  if (s.choice) change.myMentionsNotify = s.mentionsNotify;
  const std::optional<QDateTime> end = s.choice ? muteUntilFrom(*s.choice, now, s.until) : std::nullopt;
  if (end)
    change.myMutedUntil = ChatTime::fromDateTime(end->toUTC());
  else
    change.clearMyMutedUntil = true;
  return room.copyWith(change);
}

QCoro::Task<ChatRoom> RoomListApi::setRoomListFlags(QString roomId, std::optional<bool> archived,
                                                    std::optional<bool> pinned) const {
  platform::RequestOptions options = compose(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("prefs")), {},
                                             roomListFlagsBody(archived, pinned));
  QCoro::Task<platform::Response> sending = send(std::move(options));
  const platform::Response reply = co_await std::move(sending);
  co_return ChatRoom::fromJson(objectOf(reply));
}

QCoro::Task<void> RoomListApi::setRoomMute(QString roomId, MuteSelection selection) const {
  platform::RequestOptions options =
      compose(QStringLiteral("PUT"), roomPath(roomId).seg(QStringLiteral("mute")), {}, roomMuteBody(selection));
  QCoro::Task<platform::Response> sending = send(std::move(options));
  (void)co_await std::move(sending);
}

QCoro::Task<qint64> RoomListApi::clearRoom(QString roomId, bool deleteChat) const {
  platform::RequestOptions options = compose(QStringLiteral("POST"), roomPath(roomId).seg(QStringLiteral("clear")), {},
                                             QJsonObject{{QStringLiteral("delete_chat"), deleteChat}});
  QCoro::Task<platform::Response> sending = send(std::move(options));
  const platform::Response reply = co_await std::move(sending);
  co_return objectOf(reply).value(QStringLiteral("cleared_seq")).toInteger();
}

QCoro::Task<void> RoomListApi::removeRoomMember(QString roomId, QString userId) const {
  platform::RequestOptions options =
      compose(QStringLiteral("DELETE"), roomPath(roomId).seg(QStringLiteral("members")).id(userId));
  QCoro::Task<platform::Response> sending = send(std::move(options));
  (void)co_await std::move(sending);
}

const platform::Provider<QString> hubCurrentUserIdProvider(QStringLiteral("hubCurrentUserIdProvider"),
                                                           [](platform::Ref& ref) {
                                                             const std::optional<core::MeProfile> me =
                                                                 ref.watch(types::meProfileProvider);
                                                             return me ? me->userId : QString();
                                                           });

QCoro::Task<RoomOutcome> RoomListActions::perform(RoomAction action, ChatRoom room) {
  platform::ProviderContainer* c = container_;
  std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
  const QString id = room.id;
  switch (action) {
    case RoomAction::pin:
    case RoomAction::unpin:
    case RoomAction::archive:
    case RoomAction::unarchive: {
      const bool pinning = action == RoomAction::pin || action == RoomAction::unpin;
      const std::optional<bool> pinned = pinning ? std::optional<bool>(action == RoomAction::pin) : std::nullopt;
      const std::optional<bool> archived = pinning ? std::nullopt : std::optional<bool>(action == RoomAction::archive);
      std::function<QCoro::Task<ChatRoom>()> call = [api, id, archived, pinned] {
        return api->group<RoomListApi>().setRoomListFlags(id, archived, pinned);
      };
      QCoro::Task<ChatRoom> sending = guardChatCall<ChatRoom>(std::move(call));
      const ChatRoom replied = co_await std::move(sending);
      c->readNotifier(chatRoomsProvider).upsert(replied);
      co_return RoomOutcome::changed;
    }
    case RoomAction::unmute: {
      QCoro::Task<RoomOutcome> muting = mute(std::move(room), MuteSelection{});
      co_return co_await std::move(muting);
    }
    case RoomAction::clear:
    case RoomAction::deleteChat: {
      const bool deleting = action == RoomAction::deleteChat;
      std::function<QCoro::Task<qint64>()> call = [api, id, deleting] {
        return api->group<RoomListApi>().clearRoom(id, deleting);
      };
      QCoro::Task<qint64> sending = guardChatCall<qint64>(std::move(call));
      (void)co_await std::move(sending);
      if (deleting) {
        c->readNotifier(chatRoomsProvider).remove(id);
        co_return RoomOutcome::gone;
      }
      ChatRoomChange change;
      change.unread = 0;
      change.myMentionUnread = 0;
      c->readNotifier(chatRoomsProvider).upsert(room.copyWith(change));
      c->readNotifier(chatRoomsProvider).refreshHead();
      co_return RoomOutcome::cleared;
    }
    case RoomAction::leave: {
      const QString myId = c->read(hubCurrentUserIdProvider).trimmed();
      // Without the user's own id the request would name nobody (or somebody else): refused.
      if (myId.isEmpty()) {
        ChatError refused;
        refused.kind = ChatErrorKind::generic;
        refused.code = QStringLiteral("VELK-CHAT-OWN-ID-UNKNOWN");
        throw refused;
      }
      std::function<QCoro::Task<void>()> call = [api, id, myId] {
        return api->group<RoomListApi>().removeRoomMember(id, myId);
      };
      QCoro::Task<void> sending = guardChatCall<void>(std::move(call));
      co_await std::move(sending);
      c->readNotifier(chatRoomsProvider).remove(id);
      co_return RoomOutcome::gone;
    }
    case RoomAction::mute:
      break;
  }
  co_return RoomOutcome::none;
}

QCoro::Task<RoomOutcome> RoomListActions::mute(ChatRoom room, std::optional<MuteSelection> selection) {
  if (!selection) co_return RoomOutcome::none;
  platform::ProviderContainer* c = container_;
  std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const ChatRoom after = mutedCopy(room, *selection, now);
  const QString id = room.id;
  const MuteSelection chosen = *selection;
  std::function<QCoro::Task<void>()> call = [api, id, chosen] {
    return api->group<RoomListApi>().setRoomMute(id, chosen);
  };
  QCoro::Task<void> sending = guardChatCall<void>(std::move(call));
  co_await std::move(sending);
  c->readNotifier(chatRoomsProvider).upsert(after);
  c->readNotifier(chatRoomsProvider).refreshHead();
  const bool changed = after.myMuted != room.myMuted || after.myMutedUntil != room.myMutedUntil ||
                       after.myMentionsNotify != room.myMentionsNotify;
  co_return changed ? RoomOutcome::changed : RoomOutcome::none;
}

}  // namespace tarn::chat::hub

/*
 * Turns PTT calls into REST requests and their JSON replies into records, then builds the app's
 * own steps on top. A group method composes a request, awaits send and, where a reply is expected,
 * decodes its object with the record's fromJson. The free functions reach those methods through
 * api->group<PttApi>(), follow cursors where a list is paged, and convert records into the types
 * callers use. Nothing is cached here: the version or etag that guards a save comes from an
 * earlier read and is handed back by the caller.
 */
#include "app/ptt/ptt_api.h"

#include "app/platform/http/http_types.h"

#include <QtCore/QJsonArray>

namespace tarn::ptt {
namespace {

// For id "x" and tail "members" this gives me/ptt/channels/x/members. The tail is read as Latin-1
// and is meant for literals; anything variable belongs in id().
core::ApiPath channelPath(const QString& id, const char* tail) {
  core::ApiPath path(QStringLiteral("me/ptt/channels"));
  path.id(id).seg(QLatin1String(tail));
  return path;
}

}  // namespace

// The first page is asked for with nullopt, later ones with the nextCursor of the page before.
// Arguments are taken by value because a coroutine keeps its own copies across co_await, where a
// reference could dangle.
QCoro::Task<core::CursorPage<PttChannelRecord>> PttApi::listChannels(std::optional<QString> cursor) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/ptt/channels")),
              {{QStringLiteral("cursor"), cursor}, {QStringLiteral("limit"), QStringLiteral("100")}});
  const platform::Response reply = co_await send(std::move(request));
  co_return core::CursorPage<PttChannelRecord>::fromJson(objectOf(reply));
}

// Asks for a single page of 20 and takes no cursor, so older transmissions are not reachable
// through it.
QCoro::Task<core::CursorPage<PttHistoryRecord>> PttApi::listTransmissions(QString channelId) const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), channelPath(channelId, "transmissions"),
                                             {{QStringLiteral("limit"), QStringLiteral("20")}});
  const platform::Response reply = co_await send(std::move(request));
  co_return core::CursorPage<PttHistoryRecord>::fromJson(objectOf(reply));
}

QCoro::Task<core::CursorPage<PttMemberRecord>> PttApi::listMembers(QString channelId,
                                                                   std::optional<QString> cursor) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), channelPath(channelId, "members"),
              {{QStringLiteral("cursor"), cursor}, {QStringLiteral("limit"), QStringLiteral("100")}});
  const platform::Response reply = co_await send(std::move(request));
  co_return core::CursorPage<PttMemberRecord>::fromJson(objectOf(reply));
}

QCoro::Task<PttChannelSettings> PttApi::getChannelSettings(QString channelId) const {
  const platform::Response reply = co_await send(compose(QStringLiteral("GET"), channelPath(channelId, "settings")));
  co_return PttChannelSettings::fromJson(objectOf(reply));
}

// ifMatch goes into the header as given, so the caller supplies the quotes, as saveNotifyTalk
// does.
QCoro::Task<PttChannelSettings> PttApi::putChannelSettings(QString channelId, bool notifyTalk, QString ifMatch) const {
  platform::RequestOptions request =
      compose(QStringLiteral("PUT"), channelPath(channelId, "settings"), {},
              platform::RequestBody(QJsonObject{{QStringLiteral("notify_talk"), notifyTalk}}),
              {{QStringLiteral("If-Match"), ifMatch}});
  const platform::Response reply = co_await send(std::move(request));
  co_return PttChannelSettings::fromJson(objectOf(reply));
}

QCoro::Task<PttChannelRecord> PttApi::createDirectChannel(QStringList memberIds) const {
  platform::RequestOptions request = compose(
      QStringLiteral("POST"), core::ApiPath(QStringLiteral("me/ptt/direct-channels")), {},
      platform::RequestBody(QJsonObject{{QStringLiteral("member_ids"), QJsonArray::fromStringList(memberIds)}}));
  const platform::Response reply = co_await send(std::move(request));
  co_return PttChannelRecord::fromJson(objectOf(reply));
}

// Direct channels are left under their own prefix, so channelPath does not fit here. The reply is
// dropped; a failure reaches the caller only as an exception.
QCoro::Task<void> PttApi::leaveDirectChannel(QString channelId) const {
  core::ApiPath path(QStringLiteral("me/ptt/direct-channels"));
  path.id(channelId).seg(QStringLiteral("leave"));
  co_await send(compose(QStringLiteral("POST"), path));
}

QCoro::Task<PttFavourites> PttApi::getFavourites() const {
  const platform::Response reply =
      co_await send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/ptt/favourites"))));
  co_return PttFavourites::fromJson(objectOf(reply));
}

// Sends the complete list, not a change to it: an id missing from channelIds is no longer a
// favourite after the save.
QCoro::Task<PttFavourites> PttApi::putFavourites(QStringList channelIds, QString ifMatch) const {
  platform::RequestOptions request = compose(
      QStringLiteral("PUT"), core::ApiPath(QStringLiteral("me/ptt/favourites")), {},
      platform::RequestBody(QJsonObject{{QStringLiteral("channel_ids"), QJsonArray::fromStringList(channelIds)}}),
      {{QStringLiteral("If-Match"), ifMatch}});
  const platform::Response reply = co_await send(std::move(request));
  co_return PttFavourites::fromJson(objectOf(reply));
}

QCoro::Task<QList<PttChannelInfo>> loadAllChannels(std::shared_ptr<core::ApiClient> api) {
  QList<PttChannelInfo> out;
  std::optional<QString> cursor;
  // The bound ends the loop even if the server keeps handing out cursors. Full pages of 100 give
  // at most 1000 channels; whatever lies behind a cursor left after the last page is not loaded.
  for (int page = 0; page < kMaxChannelPages; ++page) {
    const core::CursorPage<PttChannelRecord> got = co_await api->group<PttApi>().listChannels(cursor);
    for (const PttChannelRecord& r : got.items) out.append(PttChannelInfo::of(r));
    cursor = got.nextCursor;
    if (!cursor) break;
  }
  co_return out;
}

QCoro::Task<QList<PttMember>> loadMembers(std::shared_ptr<core::ApiClient> api, QString channelId) {
  QList<PttMember> out;
  std::optional<QString> cursor;
  for (int page = 0; page < kMaxMemberPages; ++page) {
    const core::CursorPage<PttMemberRecord> got = co_await api->group<PttApi>().listMembers(channelId, cursor);
    for (const PttMemberRecord& r : got.items) out.append(PttMember::of(r));
    cursor = got.nextCursor;
    if (!cursor) break;
  }
  co_return out;
}

QCoro::Task<QList<PttHistoryItem>> loadHistory(std::shared_ptr<core::ApiClient> api, QString channelId) {
  const core::CursorPage<PttHistoryRecord> got = co_await api->group<PttApi>().listTransmissions(channelId);
  QList<PttHistoryItem> out;
  for (const PttHistoryRecord& r : got.items) out.append(PttHistoryItem::of(r));
  co_return out;
}

QCoro::Task<PttNotifySettings> loadNotifySettings(std::shared_ptr<core::ApiClient> api, QString channelId) {
  const PttChannelSettings s = co_await api->group<PttApi>().getChannelSettings(channelId);
  co_return PttNotifySettings{s.notifyTalk, s.notifyTalkDefault, s.version};
}

// Version 7 is sent as "v7", quotes included. A 412 is not retried here but passed on; the result
// carries the new version, which the next save needs.
QCoro::Task<PttNotifySettings> saveNotifyTalk(std::shared_ptr<core::ApiClient> api, QString channelId, bool value,
                                              qint64 version) {
  const PttChannelSettings s =
      co_await api->group<PttApi>().putChannelSettings(channelId, value, QStringLiteral("\"v%1\"").arg(version));
  co_return PttNotifySettings{s.notifyTalk, s.notifyTalkDefault, s.version};
}

std::optional<QStringList> toggleFavouriteIds(QStringList ids, const QString& id) {
  // Removal is tried before the limit, so a full list can still shrink: [a, b, c] with b gives [a,
  // c], with d gives nullopt.
  if (ids.contains(id)) {
    ids.removeAll(id);
    return ids;
  }
  if (ids.size() >= 3) return std::nullopt;
  ids.append(id);
  return ids;
}

// ids is the list after the toggle, so whether it contains toggled tells if the user added or
// removed it.
QCoro::Task<PttFavourites> saveFavouriteToggle(std::shared_ptr<core::ApiClient> api, std::optional<QString> etag,
                                               QStringList ids, QString toggled) {
  PttApi& group = api->group<PttApi>();
  if (etag) {
    try {
      QCoro::Task<PttFavourites> put = group.putFavourites(ids, *etag);
      co_return co_await put;
    } catch (const platform::HttpException& e) {
      // Only a 412 falls through to the fresh read; other statuses, and failures without a
      // response, are rethrown. The retry stands after the handler because co_await is not allowed
      // inside a catch block.
      if (!e.response || e.response->statusCode != 412) throw;
    }
  }
  // The list changed elsewhere (or was never read here): the one toggle on the list as it is now.
  QCoro::Task<PttFavourites> reading = group.getFavourites();
  const PttFavourites fresh = co_await reading;
  const bool wantIn = ids.contains(toggled);
  QStringList next = fresh.channelIds;
  // Toggling only on a difference keeps a change already made elsewhere from being undone. With
  // ids [a, d], toggled d and a fresh list [a, b], the result is [a, b, d]; a fresh list [b, d]
  // stays as it is.
  if (wantIn != next.contains(toggled)) {
    const std::optional<QStringList> toggledList = toggleFavouriteIds(next, toggled);
    // Reached only when adding to a fresh list that already holds three others; nothing is saved
    // then.
    if (!toggledList) throw std::runtime_error("the favourites are full");
    next = *toggledList;
  }
  // Sent even when the fresh list needed no change. A second 412 is not caught, so it ends the
  // call instead of starting another round.
  QCoro::Task<PttFavourites> put = group.putFavourites(next, fresh.etag);
  co_return co_await put;
}

QCoro::Task<PttChannelInfo> createDirectChannel(std::shared_ptr<core::ApiClient> api, QStringList memberIds) {
  const PttChannelRecord r = co_await api->group<PttApi>().createDirectChannel(memberIds);
  co_return PttChannelInfo::of(r);
}

}  // namespace tarn::ptt

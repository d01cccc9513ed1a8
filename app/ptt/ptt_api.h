#pragma once
// PttApi: the REST group of /api/v1/me/ptt/, and the repository steps built over it. Ids go into
// paths as single encoded segments (ApiPath::id). Failures are the REST client's, unchanged; a
// reply that breaks a record's rules fails the call with core::DecodeError.

#include "app/core/http/api_client.h"
#include "app/ptt/ptt_records.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::ptt {

class PttApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<core::CursorPage<PttChannelRecord>> listChannels(std::optional<QString> cursor) const;
  QCoro::Task<core::CursorPage<PttHistoryRecord>> listTransmissions(QString channelId) const;
  QCoro::Task<core::CursorPage<PttMemberRecord>> listMembers(QString channelId, std::optional<QString> cursor) const;
  QCoro::Task<PttChannelSettings> getChannelSettings(QString channelId) const;
  QCoro::Task<PttChannelSettings> putChannelSettings(QString channelId, bool notifyTalk, QString ifMatch) const;
  QCoro::Task<PttChannelRecord> createDirectChannel(QStringList memberIds) const;
  QCoro::Task<void> leaveDirectChannel(QString channelId) const;
  QCoro::Task<PttFavourites> getFavourites() const;
  QCoro::Task<PttFavourites> putFavourites(QStringList channelIds, QString ifMatch) const;
};

inline constexpr int kMaxChannelPages = 10;
inline constexpr int kMaxMemberPages = 10;

// Every channel: pages of 100, at most 10 pages; a failed page fails the whole list.
QCoro::Task<QList<PttChannelInfo>> loadAllChannels(std::shared_ptr<core::ApiClient> api);
QCoro::Task<QList<PttMember>> loadMembers(std::shared_ptr<core::ApiClient> api, QString channelId);
QCoro::Task<QList<PttHistoryItem>> loadHistory(std::shared_ptr<core::ApiClient> api, QString channelId);
QCoro::Task<PttNotifySettings> loadNotifySettings(std::shared_ptr<core::ApiClient> api, QString channelId);
// If-Match is the version as "\"v<n>\"".
QCoro::Task<PttNotifySettings> saveNotifyTalk(std::shared_ptr<core::ApiClient> api, QString channelId, bool value,
                                              qint64 version);
// PUT with the If-Match of the list the ids were made from; on 412, or without the list's etag,
// the list is fetched, the one toggle applied to it and saved with its etag (once). Answers
// the saved list.
QCoro::Task<PttFavourites> saveFavouriteToggle(std::shared_ptr<core::ApiClient> api, std::optional<QString> etag,
                                               QStringList ids, QString toggled);
QCoro::Task<PttChannelInfo> createDirectChannel(std::shared_ptr<core::ApiClient> api, QStringList memberIds);

// The favourite ids after toggling one: removed when present, appended when fewer than 3, else
// none (full).
std::optional<QStringList> toggleFavouriteIds(QStringList ids, const QString& id);

}  // namespace tarn::ptt

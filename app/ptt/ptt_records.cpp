/*
 * Turns the server's push-to-talk records into the application's values, builds the audio socket's
 * address and the client's frames, and decodes what the socket sends back. The functions share no
 * state, so each result depends on the arguments alone. Records are copied by the of() functions,
 * while socket text goes through small lenient readers that replace a missing or mistyped field
 * with a default. The favourites helpers build on one another: the ids come from the sorted list,
 * and applying an order writes the positions that the sort later reads.
 */
#include "app/ptt/ptt_records.h"

#include "app/core/http/api_path.h"
#include "app/core/records/record_io.h"
#include "app/core/support/transport_rules.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QUrlQuery>

#include <algorithm>
#include <cmath>

namespace tarn::ptt {

TARN_RECORD_DEFINE(PttFloor)
TARN_RECORD_DEFINE(PttChannelRecord)
TARN_RECORD_DEFINE(PttHistoryRecord)
TARN_RECORD_DEFINE(PttMemberRecord)
TARN_RECORD_DEFINE(PttChannelSettings)
TARN_RECORD_DEFINE(PttFavourites)

PttChannelInfo PttChannelInfo::of(const PttChannelRecord& r) {
  PttChannelInfo c;
  c.id = r.id;
  c.name = r.name;
  c.description = r.description;
  c.role = r.role;
  c.canTalk = r.canTalk;
  c.canPreempt = r.canPreempt;
  c.memberCount = int(r.memberCount);
  c.joinedCount = int(r.joinedCount);
  c.maxTalkSecs = int(r.maxTalkSecs);
  c.enabled = r.enabled;
  c.recorded = r.recorded;
  c.isDefault = r.isDefault;
  if (r.floor)
    c.onAir = PttTransmission{r.floor->transmissionId, r.floor->userId, r.floor->displayName, r.floor->priority};
  c.kind = r.kind;
  // No value means the channel is not a favourite; it is not stored as 0, because the favourites
  // helpers test for presence.
  if (r.favourite) c.favourite = int(*r.favourite);
  if (r.memberNames) c.memberNames = *r.memberNames;
  return c;
}

// The server may leave out the online state; such a member is shown as offline.
PttMember PttMember::of(const PttMemberRecord& r) {
  return {r.userId, r.displayName, r.role, r.online.value_or(false)};
}

PttHistoryItem PttHistoryItem::of(const PttHistoryRecord& r) {
  QDateTime started = QDateTime::fromString(r.startedAt, Qt::ISODateWithMs);
  if (!started.isValid()) started = QDateTime::fromString(r.startedAt, Qt::ISODate);
  // An unreadable time becomes the epoch rather than an invalid date, so the item can still be
  // sorted and formatted.
  started = started.isValid() ? started.toLocalTime() : QDateTime::fromMSecsSinceEpoch(0).toLocalTime();
  return {r.id, r.displayName, r.priority, started, r.durationMs, r.endReason};
}

QString PttCredentials::toString() const {
  // The three-argument arg() fills all places in one pass. Chained calls would take a "%2" inside
  // the server URL for a placeholder.
  return QStringLiteral("PttCredentials(serverUrl: %1, ticket: %2, accessToken: %3)")
      .arg(serverUrl, ticket ? ticket->toString() : QStringLiteral("none"),
           accessToken ? accessToken->toString() : QStringLiteral("none"));
}

std::optional<QUrl> pttAudioUrl(const QString& serverUrl, const QString& channelId,
                                const std::optional<QString>& deviceKey, const std::optional<QString>& ticket) {
  // Percent-encoding leaves dots as they are, so "." and ".." would act as path steps and lead to
  // another endpoint.
  if (channelId.isEmpty() || channelId == u"." || channelId == u"..") return std::nullopt;
  const QUrl server(serverUrl, QUrl::StrictMode);
  if (!server.isValid() || server.host().isEmpty()) return std::nullopt;
  const QString scheme = server.scheme().toLower();
  if (scheme != u"https" && !(scheme == u"http" && core::isLoopbackHost(server.host()))) return std::nullopt;
  // The path is taken still encoded, so escapes in the server's base path survive. With the base
  // "/tarn/" the slash is chopped and the result starts "/tarn/api/v1/". Query and user info of
  // the server URL are not carried over.
  QString base = server.path(QUrl::FullyEncoded);
  if (base.endsWith(u'/')) base.chop(1);
  QUrl url;
  url.setScheme(scheme == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
  url.setHost(server.host());
  if (server.port() != -1) url.setPort(server.port());
  url.setPath(
      base + QStringLiteral("/api/v1/me/ptt/channels/") + core::encodePathSegment(channelId) + QStringLiteral("/audio"),
      QUrl::StrictMode);
  if (ticket || deviceKey) {
    QUrlQuery query;
    // The values are encoded by hand because QUrlQuery leaves "+" alone, which many servers read
    // as a space: "a+b" has to travel as "a%2Bb".
    if (ticket) query.addQueryItem(QStringLiteral("ticket"), QString::fromLatin1(QUrl::toPercentEncoding(*ticket)));
    if (deviceKey)
      query.addQueryItem(QStringLiteral("device_key"), QString::fromLatin1(QUrl::toPercentEncoding(*deviceKey)));
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
  }
  return url;
}

std::optional<QString> pttChannelRoute(const QString& channelId) {
  // Refuses the same ids as pttAudioUrl, so a route is not built for a channel whose socket could
  // not be addressed.
  if (channelId.isEmpty() || channelId == u"." || channelId == u"..") return std::nullopt;
  return QStringLiteral("/ptt/") + core::encodePathSegment(channelId);
}

namespace {

// Missing, not a string and empty all read as none, so callers need not tell an absent user id
// from a blank one.
std::optional<QString> nonEmptyText(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isString() || v.toString().isEmpty()) return std::nullopt;
  return v.toString();
}
QString text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}
// Only a JSON true counts; a missing key, 1 or "true" reads as false, so a permission is not
// granted by a malformed field.
bool flag(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)) == QJsonValue(true); }
// Fractions are cut toward zero: 12.9 reads as 12.
qint64 number(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  // Past qint64 the conversion is undefined: such a number reads as none, like any other non-number.
  return v.isDouble() && std::abs(v.toDouble()) < 9.2e18 ? qint64(v.toDouble()) : 0;
}

}  // namespace

// Only "op" decides whether a frame is kept. A "granted" without its other fields still gives a
// message, with expiry 0 and an empty transmission id, so receivers must cope with those defaults.
std::optional<PttAudioMessage> decodeTextFrame(const QString& frame, QString* why) {
  const auto drop = [why](const QString& reason) -> std::optional<PttAudioMessage> {
    if (why) *why = reason;
    return std::nullopt;
  };
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(frame.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) return drop(QStringLiteral("not JSON"));
  if (!doc.isObject()) return drop(QStringLiteral("not a JSON object"));
  const QJsonObject o = doc.object();
  const QString op = text(o, "op");
  if (op == u"ready")
    return msg::Ready{nonEmptyText(o, "user_id"), flag(o, "can_talk"), flag(o, "can_preempt"), flag(o, "recorded")};
  if (op == u"granted") return msg::Granted{number(o, "expires_at_ms"), text(o, "transmission_id")};
  if (op == u"held") return msg::Held{number(o, "expires_at_ms"), text(o, "transmission_id")};
  if (op == u"busy") return msg::Busy{nonEmptyText(o, "user_id"), flag(o, "own_device")};
  if (op == u"start")
    return msg::Start{text(o, "transmission_id"), nonEmptyText(o, "user_id"), text(o, "display_name"),
                      flag(o, "priority"), flag(o, "own_device")};
  if (op == u"stop") return msg::Stop{text(o, "transmission_id")};
  if (op == u"ended") return msg::Ended{text(o, "reason")};
  if (op == u"pong") return msg::Pong{};
  if (op == u"error") return msg::Error{text(o, "code")};
  return drop(op.isEmpty() ? QStringLiteral("no op") : QStringLiteral("unknown op"));
}

std::optional<PttAudioMessage> decodeBinaryFrame(const QByteArray& frame, QString* why) {
  // The first four bytes are skipped unread and the rest is the packet. A frame of 5 bytes gives a
  // packet of 1; one of 4 would give an empty packet and is dropped.
  if (frame.size() <= 4) {
    if (why) *why = QStringLiteral("an audio frame of %1 bytes").arg(frame.size());
    return std::nullopt;
  }
  return msg::Audio{frame.mid(4)};
}

// Wrapping the token in a one-element array lets Qt escape quotes and backslashes; cutting off the
// first and last character then removes the brackets and leaves the quoted string.
QString pttAuthFrame(const QString& token) {
  // Fixed key order: op first.
  return QStringLiteral("{\"op\":\"auth\",\"token\":") +
         QString::fromUtf8(QJsonDocument(QJsonArray{token}).toJson(QJsonDocument::Compact)).mid(1).chopped(1) + u'}';
}

// The op is inserted without escaping, so it must be a plain literal.
QString pttOpFrame(const char* op) { return QStringLiteral("{\"op\":\"%1\"}").arg(QLatin1String(op)); }

QList<PttChannelInfo> pttFavouritesByPosition(const QList<PttChannelInfo>& channels) {
  QList<PttChannelInfo> out;
  for (const PttChannelInfo& c : channels)
    if (c.favourite) out.append(c);
  // The comparison dereferences the positions, which holds because only favourites were collected
  // above. Channels with equal positions keep their list order.
  std::stable_sort(out.begin(), out.end(),
                   [](const PttChannelInfo& a, const PttChannelInfo& b) { return *a.favourite < *b.favourite; });
  return out;
}

QStringList pttFavouriteIds(const QList<PttChannelInfo>& channels) {
  QStringList ids;
  for (const PttChannelInfo& c : pttFavouritesByPosition(channels)) ids.append(c.id);
  return ids;
}

QList<PttChannelInfo> pttApplyFavouriteOrder(QList<PttChannelInfo> channels, const QStringList& order) {
  for (PttChannelInfo& c : channels) {
    // Positions count from 1: the order b, a gives b 1 and a 2. An id with no channel in the list
    // still uses up its place, and a repeated id counts where it first occurs.
    const qsizetype at = order.indexOf(c.id);
    c.favourite = at < 0 ? std::nullopt : std::optional<int>(int(at) + 1);
  }
  return channels;
}

}  // namespace tarn::ptt

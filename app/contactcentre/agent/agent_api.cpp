/*
 * Turns agent, campaign and follow-up operations into REST calls and decodes their JSON replies
 * into records. Each method composes a verb, a path and, where needed, a query, body or headers,
 * awaits the send, and hands the reply's object to a record's fromJson or reads a field itself.
 * Replies read by hand are checked for shape and throw DecodeError instead of passing on a partial
 * result. The methods keep no state between calls, so cursors and version tags come from the
 * caller each time.
 */
#include "app/contactcentre/agent/agent_api.h"

#include "app/core/offline/offline_cache.h"
#include "app/core/records/record_io.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

namespace tarn::contactcentre {

namespace {

const QString kGet = QStringLiteral("GET");
const QString kPut = QStringLiteral("PUT");
const QString kPost = QStringLiteral("POST");

// Only the presence of the saved-at header counts; its value isn't read. Callers use this to tell
// a stored reply from a live one.
bool fromOfflineCache(const platform::Response& reply) {
  return reply.headers.contains(QString::fromLatin1(core::kSavedAtHeader));
}

QJsonObject loginBody(bool loggedIn) { return QJsonObject{{QStringLiteral("logged_in"), loggedIn}}; }

// A missing "card" and a null one both mean that there is no lead, which is a normal answer. Any
// other non-object, such as a string or an array, throws, so a malformed reply can't pass for an
// empty one.
std::optional<PreviewLead> cardOf(const QJsonObject& reply) {
  const QJsonValue card = reply.value(QStringLiteral("card"));
  if (card.isUndefined() || card.isNull()) return std::nullopt;
  if (!card.isObject()) throw core::DecodeError("PreviewCardReply: \"card\" is not an object");
  return PreviewLead::fromJson(card.toObject());
}

// None becomes JSON null, so the key stays in the body. An empty string is still sent as a string,
// which keeps "no note" and "an empty note" apart.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

}  // namespace

// The reply is used twice: its body gives the status and its headers give the offline flag.
QCoro::Task<Fetched<AgentStatus>> AgentApi::getStatus() const {
  QCoro::Task<platform::Response> sending = send(compose(kGet, core::ApiPath(QStringLiteral("me/agent"))));
  const platform::Response reply = co_await std::move(sending);
  co_return Fetched<AgentStatus>{AgentStatus::fromJson(objectOf(reply)), fromOfflineCache(reply)};
}

// The returned status is decoded from the server's reply, not assumed from the flag that was sent.
QCoro::Task<AgentStatus> AgentApi::setLogin(bool loggedIn) const {
  QCoro::Task<platform::Response> sending = send(
      compose(kPut, core::ApiPath(QStringLiteral("me/agent/login")), {}, platform::RequestBody(loginBody(loggedIn))));
  const platform::Response reply = co_await std::move(sending);
  co_return AgentStatus::fromJson(objectOf(reply));
}

// Uses the same body as setLogin, but the path names one queue: for "q1" it is
// me/agent/queues/q1/login. The reply is again the agent's whole status, so a caller can replace
// what it holds.
QCoro::Task<AgentStatus> AgentApi::setQueueLogin(QString queueId, bool loggedIn) const {
  QCoro::Task<platform::Response> sending =
      send(compose(kPut, core::ApiPath(QStringLiteral("me/agent/queues")).id(queueId).seg(QStringLiteral("login")), {},
                   platform::RequestBody(loginBody(loggedIn))));
  const platform::Response reply = co_await std::move(sending);
  co_return AgentStatus::fromJson(objectOf(reply));
}

QCoro::Task<QList<Disposition>> AgentApi::listDispositions() const {
  QCoro::Task<platform::Response> sending = send(compose(kGet, core::ApiPath(QStringLiteral("me/agent/dispositions"))));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue items = objectOf(reply).value(QStringLiteral("items"));
  // Looking up an absent key gives an undefined value, so this test catches a missing list as well
  // as one of the wrong type. An empty array passes and gives an empty list.
  if (!items.isArray()) throw core::DecodeError("Dispositions: \"items\" is missing");
  QList<Disposition> out;
  for (const QJsonValue& v : items.toArray()) {
    // One bad item fails the whole call, so a caller never gets a list with entries silently left
    // out.
    if (!v.isObject()) throw core::DecodeError("Dispositions: an item is not an object");
    out.append(Disposition::fromJson(v.toObject()));
  }
  co_return out;
}

QCoro::Task<CallDisposition> AgentApi::setDisposition(QString callId, QString code, std::optional<QString> note) const {
  // All three keys are present in every request: without a note, code "A" is sent as
  // {"code":"A","note":null,"queue_id":null}.
  const QJsonObject body{{QStringLiteral("code"), code},
                         {QStringLiteral("note"), orNull(note)},
                         {QStringLiteral("queue_id"), QJsonValue()}};
  QCoro::Task<platform::Response> sending =
      send(compose(kPut, core::ApiPath(QStringLiteral("me/agent/calls")).id(callId).seg(QStringLiteral("disposition")),
                   {}, platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sending);
  co_return CallDisposition::fromJson(objectOf(reply));
}

// These words go into request paths, so changing one changes the address that is called. The
// switch has no default, which lets compilers warn about an enumerator without a case; the return
// after it serves only values that match none.
QString campaignActionName(types::CampaignAction action) {
  switch (action) {
    case types::CampaignAction::start:
      return QStringLiteral("start");
    case types::CampaignAction::pause:
      return QStringLiteral("pause");
    case types::CampaignAction::resume:
      return QStringLiteral("resume");
    case types::CampaignAction::stop:
      return QStringLiteral("stop");
  }
  return QStringLiteral("stop");
}

namespace {

// The cursor is passed on as an optional, so the first page, which has none, needs no separate
// query. The limit is turned into text, 25 into "25", and its range isn't checked here.
core::OptionalPairs pageQuery(const std::optional<QString>& cursor, int limit) {
  return {{QStringLiteral("cursor"), cursor}, {QStringLiteral("limit"), QString::number(limit)}};
}

}  // namespace

QCoro::Task<core::CursorPage<DialerCampaign>> CampaignsApi::listCampaigns(std::optional<QString> cursor,
                                                                          int limit) const {
  QCoro::Task<platform::Response> sending =
      send(compose(kGet, core::ApiPath(QStringLiteral("campaigns")), pageQuery(cursor, limit)));
  const platform::Response reply = co_await std::move(sending);
  // The shared page type decodes both the items and the cursor, unlike FollowUpsApi::list, which
  // reads them by hand.
  co_return core::CursorPage<DialerCampaign>::fromJson(objectOf(reply));
}

QCoro::Task<CampaignLiveStats> CampaignsApi::liveStats(QString campaignId) const {
  QCoro::Task<platform::Response> sending =
      send(compose(kGet, core::ApiPath(QStringLiteral("campaigns")).id(campaignId).seg(QStringLiteral("live"))));
  const platform::Response reply = co_await std::move(sending);
  co_return CampaignLiveStats::fromJson(objectOf(reply));
}

// The action is carried by the path alone: pausing "c7" posts to campaigns/c7/pause. The reply is
// the campaign after the command, so no second read is needed to show its new state.
QCoro::Task<DialerCampaign> CampaignsApi::command(QString campaignId, types::CampaignAction action) const {
  QCoro::Task<platform::Response> sending =
      send(compose(kPost, core::ApiPath(QStringLiteral("campaigns")).id(campaignId).seg(campaignActionName(action))));
  const platform::Response reply = co_await std::move(sending);
  co_return DialerCampaign::fromJson(objectOf(reply));
}

QCoro::Task<core::CursorPage<MessageCampaign>> MessageCampaignsApi::listCampaigns(std::optional<QString> cursor,
                                                                                  int limit) const {
  QCoro::Task<platform::Response> sending =
      send(compose(kGet, core::ApiPath(QStringLiteral("message-campaigns")), pageQuery(cursor, limit)));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<MessageCampaign>::fromJson(objectOf(reply));
}

// Shares campaignActionName with the dialer campaigns, so a change to those words affects both
// groups.
QCoro::Task<MessageCampaign> MessageCampaignsApi::command(QString campaignId, types::CampaignAction action) const {
  QCoro::Task<platform::Response> sending = send(compose(
      kPost, core::ApiPath(QStringLiteral("message-campaigns")).id(campaignId).seg(campaignActionName(action))));
  const platform::Response reply = co_await std::move(sending);
  co_return MessageCampaign::fromJson(objectOf(reply));
}

QCoro::Task<Fetched<std::optional<PreviewLead>>> CampaignsApi::currentPreview() const {
  QCoro::Task<platform::Response> sending = send(compose(kGet, core::ApiPath(QStringLiteral("me/campaign-preview"))));
  const platform::Response reply = co_await std::move(sending);
  // The two layers answer different questions: an empty value means that the reply held no card,
  // and the flag tells whether that reply came from the cache. An empty value with the flag set is
  // therefore only the last known state.
  co_return Fetched<std::optional<PreviewLead>>{cardOf(objectOf(reply)), fromOfflineCache(reply)};
}

// A POST, as asking for the next lead is a request to act, unlike currentPreview, which only
// reads. The result has no offline flag, and none again means that the reply held no card.
QCoro::Task<std::optional<PreviewLead>> CampaignsApi::nextPreview() const {
  QCoro::Task<platform::Response> sending =
      send(compose(kPost, core::ApiPath(QStringLiteral("me/campaign-preview/next"))));
  const platform::Response reply = co_await std::move(sending);
  co_return cardOf(objectOf(reply));
}

QCoro::Task<QString> CampaignsApi::dialPreview(QString contactId) const {
  QCoro::Task<platform::Response> sending = send(
      compose(kPost, core::ApiPath(QStringLiteral("me/campaign-preview")).id(contactId).seg(QStringLiteral("dial"))));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue id = objectOf(reply).value(QStringLiteral("call_id"));
  // Without an id the caller couldn't refer to the call, so a missing or non-string value is an
  // error even though the request itself was answered.
  if (!id.isString()) throw core::DecodeError("PreviewDialReply: \"call_id\" is missing");
  co_return id.toString();
}

// The cancel flag is sent whether true or false. The reply's content is discarded, but it is still
// awaited, so the task ends only after the answer and a failed send reaches the caller as an
// exception.
QCoro::Task<void> CampaignsApi::skipPreview(QString contactId, bool cancel) const {
  QCoro::Task<platform::Response> sending = send(
      compose(kPost, core::ApiPath(QStringLiteral("me/campaign-preview")).id(contactId).seg(QStringLiteral("skip")), {},
              platform::RequestBody(QJsonObject{{QStringLiteral("cancel"), cancel}})));
  (void)co_await std::move(sending);
}

QCoro::Task<QString> CampaignsApi::dispositionPreview(QString contactId, std::optional<QString> code,
                                                      std::optional<QString> note, QString outcome) const {
  // Code and note may each be none and are then sent as null; the outcome is required by the
  // signature and goes out as given.
  const QJsonObject body{{QStringLiteral("code"), orNull(code)},
                         {QStringLiteral("note"), orNull(note)},
                         {QStringLiteral("outcome"), outcome}};
  QCoro::Task<platform::Response> sending = send(compose(
      kPost, core::ApiPath(QStringLiteral("me/campaign-preview")).id(contactId).seg(QStringLiteral("disposition")), {},
      platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue status = objectOf(reply).value(QStringLiteral("status"));
  // Only the type is checked: the text is passed on unchanged, so a status new to this client
  // still reaches the caller.
  if (!status.isString()) throw core::DecodeError("PreviewDispositionReply: \"status\" is missing");
  co_return status.toString();
}

QCoro::Task<FollowUpPage> FollowUpsApi::list(int limit, std::optional<QString> cursor) const {
  QCoro::Task<platform::Response> sending =
      send(compose(kGet, core::ApiPath(QStringLiteral("me/follow-ups")),
                   {{QStringLiteral("limit"), QString::number(limit)}, {QStringLiteral("cursor"), cursor}}));
  const platform::Response reply = co_await std::move(sending);
  // Kept in a local because two fields are read from it, the items and the cursor.
  const QJsonObject o = objectOf(reply);
  const QJsonValue items = o.value(QStringLiteral("items"));
  if (!items.isArray()) throw core::DecodeError("FollowUpPage: \"items\" is missing");
  FollowUpPage page;
  for (const QJsonValue& v : items.toArray()) {
    if (!v.isObject()) throw core::DecodeError("FollowUpPage: an item is not an object");
    page.items.append(FollowUp::fromJson(v.toObject()));
  }
  const QJsonValue next = o.value(QStringLiteral("next_cursor"));
  // A missing, null, non-string or empty cursor leaves nextCursor unset, so a caller can page
  // until it is none and never sends an empty cursor back.
  if (next.isString() && !next.toString().isEmpty()) page.nextCursor = next.toString();
  co_return page;
}

// The two empty arguments stand for no query and no body, which puts the If-Match header in its
// own position. The tag must belong to the version the user saw, since HTTP makes the write
// conditional on it.
QCoro::Task<FollowUp> FollowUpsApi::markDone(QString id, QString ifMatch) const {
  QCoro::Task<platform::Response> sending =
      send(compose(kPost, core::ApiPath(QStringLiteral("me/follow-ups")).id(id).seg(QStringLiteral("done")), {}, {},
                   {{QStringLiteral("If-Match"), ifMatch}}));
  const platform::Response reply = co_await std::move(sending);
  // The reply is the follow-up after the write; later writes should take their tag from it rather
  // than reuse the old one.
  co_return FollowUp::fromJson(objectOf(reply));
}

QCoro::Task<FollowUp> FollowUpsApi::snooze(QString id, QString ifMatch, QDateTime until) const {
  // Converted to UTC first, so the text names the same moment whatever zone the caller used: 14:30
  // at two hours ahead of UTC ends in T12:30:00.000Z.
  const QJsonObject body{{QStringLiteral("until"), until.toUTC().toString(Qt::ISODateWithMs)}};
  QCoro::Task<platform::Response> sending =
      send(compose(kPost, core::ApiPath(QStringLiteral("me/follow-ups")).id(id).seg(QStringLiteral("snooze")), {},
                   platform::RequestBody(body), {{QStringLiteral("If-Match"), ifMatch}}));
  const platform::Response reply = co_await std::move(sending);
  co_return FollowUp::fromJson(objectOf(reply));
}

}  // namespace tarn::contactcentre

#include "app/voicemail/public/voicemail.h"

#include "app/core/http/cursor_page.h"
#include "app/core/numbers/number_format.h"
#include "app/platform/http/http_types.h"
#include "app/types/enums/date_time.h"

#include <QtCore/QJsonArray>

#include <algorithm>

namespace tarn::voicemail {

namespace {

QString textOf(const QJsonObject& o, const char* key, bool required) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (v.isString()) return v.toString();
  if ((v.isUndefined() || v.isNull()) && !required) return {};
  throw core::DecodeError(std::string("VoicemailMessage: \"") + key + "\" is missing or not text");
}

QList<QJsonObject> itemsOf(const QJsonObject& reply) {
  const QJsonValue items = reply.value(QStringLiteral("items"));
  if (!items.isArray()) throw core::DecodeError("voicemail page: \"items\" is missing or not a list");
  QList<QJsonObject> out;
  for (const QJsonValue& v : items.toArray()) {
    if (!v.isObject()) throw core::DecodeError("voicemail page: an item is not an object");
    out.append(v.toObject());
  }
  return out;
}

core::ApiPath messagePath(const QString& id) { return core::ApiPath(QStringLiteral("voicemail/messages")).id(id); }

}  // namespace

VoicemailMessage VoicemailMessage::fromJson(const QJsonObject& o) {
  VoicemailMessage m;
  m.id = textOf(o, "id", true);
  m.folder = textOf(o, "folder", true);
  const QString received = textOf(o, "received_at", true);
  const std::optional<QDateTime> receivedAt = types::parseDateTimeOrNull(received);
  if (!receivedAt) throw core::DecodeError("VoicemailMessage: \"received_at\" is not a time");
  m.receivedAt = *receivedAt;
  m.callerName = textOf(o, "caller_name", false);
  m.callerNumber = textOf(o, "caller_number", false);
  const QString callId = textOf(o, "call_id", false);
  if (!callId.isEmpty()) m.callId = callId;
  const QJsonValue duration = o.value(QStringLiteral("duration_ms"));
  if (duration.isDouble())
    m.durationMs = static_cast<qint64>(duration.toDouble());
  else if (!duration.isUndefined() && !duration.isNull())
    throw core::DecodeError("VoicemailMessage: \"duration_ms\" is not a number");
  const QJsonValue urgent = o.value(QStringLiteral("urgent"));
  if (urgent.isBool())
    m.urgent = urgent.toBool();
  else if (!urgent.isUndefined() && !urgent.isNull())
    throw core::DecodeError("VoicemailMessage: \"urgent\" is not true or false");
  return m;
}

QCoro::Task<QList<VoicemailBox>> VoicemailApi::listMailboxes() const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("voicemail/mailboxes")),
              {{QStringLiteral("limit"), QStringLiteral("200")}});
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  QList<VoicemailBox> out;
  for (const QJsonObject& o : itemsOf(objectOf(reply))) {
    if (!o.value(QStringLiteral("id")).isString()) throw core::DecodeError("VoicemailBox: \"id\" is not text");
    out.append({o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("shared")).toBool(),
                o.value(QStringLiteral("owner_user_id")).toString(),
                o.value(QStringLiteral("new_messages")).isDouble()
                    ? std::optional<int>(o.value(QStringLiteral("new_messages")).toInt())
                    : std::nullopt,
                o.value(QStringLiteral("enabled")).toBool(true)});
  }
  co_return out;
}

QCoro::Task<QList<VoicemailMessage>> VoicemailApi::listMessages(QString mailboxId) const {
  QCoro::Task<core::CursorPage<VoicemailMessage>> reading = listMessagePage(std::move(mailboxId), {}, {});
  co_return (co_await std::move(reading)).items;
}

QCoro::Task<core::CursorPage<VoicemailMessage>> VoicemailApi::listMessagePage(QString mailboxId,
                                                                              std::optional<QString> folder,
                                                                              std::optional<QString> cursor) const {
  const std::optional<QString> filter =
      folder ? std::optional<QString>(QStringLiteral("folder:eq:") + *folder) : std::nullopt;
  platform::RequestOptions request =
      compose(QStringLiteral("GET"),
              core::ApiPath(QStringLiteral("voicemail/mailboxes")).id(mailboxId).seg(QStringLiteral("messages")),
              {{QStringLiteral("cursor"), std::move(cursor)},
               {QStringLiteral("filter"), filter},
               {QStringLiteral("limit"), QStringLiteral("50")}});
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return core::CursorPage<VoicemailMessage>::fromJson(objectOf(reply));
}

QCoro::Task<VoicemailMessage> VoicemailApi::moveToFolder(QString messageId, QString folder) const {
  platform::RequestOptions request = compose(QStringLiteral("PATCH"), messagePath(messageId), {},
                                             platform::RequestBody(QJsonObject{{QStringLiteral("folder"), folder}}));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return VoicemailMessage::fromJson(objectOf(reply));
}

QCoro::Task<void> VoicemailApi::deleteMessage(QString messageId) const {
  platform::RequestOptions request = compose(QStringLiteral("DELETE"), messagePath(messageId));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  co_await std::move(sending);
}

QCoro::Task<QByteArray> VoicemailApi::getAudio(QString messageId) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), messagePath(messageId).seg(QStringLiteral("audio")));
  request.responseType = platform::ResponseType::bytes;
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return reply.bytes;
}

QCoro::Task<std::optional<VoicemailTranscript>> VoicemailApi::fetchTranscript(QString messageId) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), messagePath(messageId).seg(QStringLiteral("transcript")));
  std::optional<platform::Response> reply;
  bool missing = false;
  try {
    QCoro::Task<platform::Response> sending = send(std::move(request));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    if (!e.response || e.response->statusCode != 404) throw;
    missing = true;
  }
  if (missing) co_return std::nullopt;
  const QJsonObject o = objectOf(*reply);
  VoicemailTranscript t;
  t.status = o.value(QStringLiteral("status")).toString();
  for (const QJsonValue& s : o.value(QStringLiteral("segments")).toArray()) {
    const QString text = s.toObject().value(QStringLiteral("text")).toString();
    if (!text.isEmpty()) t.texts.append(text);
  }
  co_return t;
}

std::optional<QString> voicemailSnippet(const QStringList& texts) {
  QStringList kept;
  for (const QString& t : texts)
    if (const QString trimmed = t.trimmed(); !trimmed.isEmpty()) kept.append(trimmed);
  const QString joined = kept.join(u' ').simplified();
  if (joined.isEmpty()) return std::nullopt;
  constexpr int kLength = 70;
  if (joined.size() <= kLength) return joined;
  QString cut = joined.left(kLength);
  if (const qsizetype space = cut.lastIndexOf(u' '); space > 35) cut.truncate(space);
  return cut.trimmed() + QStringLiteral("\u2026");
}

QCoro::Task<OwnVoicemail> fetchOwnVoicemail(std::shared_ptr<core::ApiClient> api, QString userId) {
  const VoicemailApi& vm = api->group<VoicemailApi>();
  QCoro::Task<QList<VoicemailBox>> listing = vm.listMailboxes();
  const QList<VoicemailBox> boxes = co_await std::move(listing);
  const auto own = std::find_if(boxes.cbegin(), boxes.cend(),
                                [&](const VoicemailBox& b) { return !b.shared && b.ownerUserId == userId; });
  OwnVoicemail out;
  if (own == boxes.cend()) co_return out;
  out.mailboxId = own->id;
  // Each read keeps its failure so that all three end before one is thrown.
  struct Read {
    QList<VoicemailMessage> items;
    std::exception_ptr failure;
  };
  const auto readFolder = [](const VoicemailApi& vm, QString box, QString folder) -> QCoro::Task<Read> {
    Read r;
    try {
      QCoro::Task<core::CursorPage<VoicemailMessage>> reading = vm.listMessagePage(box, folder, std::nullopt);
      r.items = (co_await std::move(reading)).items;
    } catch (...) {
      r.failure = std::current_exception();
    }
    co_return r;
  };
  const QStringList folders{QStringLiteral("new"), QStringLiteral("old"), QStringLiteral("saved")};
  std::vector<QCoro::Task<Read>> reads;
  for (const QString& folder : folders) reads.push_back(readFolder(vm, own->id, folder));
  std::vector<Read> pages;
  for (QCoro::Task<Read>& r : reads) pages.push_back(co_await std::move(r));
  for (const Read& page : pages)
    if (page.failure) std::rethrow_exception(page.failure);
  for (const Read& page : pages) out.messages.append(page.items);
  out.newCount = own->newMessages.value_or(int(pages.front().items.size()));
  co_return out;
}

QCoro::Task<int> countNewVoicemails(std::shared_ptr<core::ApiClient> api) {
  const VoicemailApi& vm = api->group<VoicemailApi>();
  QCoro::Task<QList<VoicemailBox>> listing = vm.listMailboxes();
  const QList<VoicemailBox> boxes = co_await std::move(listing);
  int count = 0;
  for (const VoicemailBox& b : boxes) {
    if (b.shared || !b.enabled) continue;
    std::optional<QString> cursor;
    for (int page = 0; page < kNewVoicemailPagesPerBox; ++page) {
      QCoro::Task<core::CursorPage<VoicemailMessage>> reading = vm.listMessagePage(b.id, QStringLiteral("new"), cursor);
      const core::CursorPage<VoicemailMessage> got = co_await std::move(reading);
      count += int(got.items.size());
      cursor = got.nextCursor;
      if (!cursor) break;
    }
  }
  co_return count;
}

QString voicemailCallerName(const VoicemailMessage& m, const NameLookup& colleagueOf, const QString& unknown,
                            const NameLookup& names) {
  if (!m.callerName.trimmed().isEmpty()) return m.callerName.trimmed();
  if (m.callerNumber.isEmpty()) return unknown;
  if (colleagueOf) {
    const QString name = colleagueOf(m.callerNumber);
    if (!name.isEmpty()) return name;
  }
  if (names) {
    const QString name = names(m.callerNumber);
    if (!name.trimmed().isEmpty()) return name;
  }
  return recents::formatPhoneNumber(m.callerNumber);
}

QList<VoicemailChoice> voicemailMenuChoices(const VoicemailMessage& m) {
  QList<VoicemailChoice> out;
  if (!m.callerNumber.isEmpty())
    out.append({QStringLiteral("call"), QStringLiteral("app.history.call_back"), false, {}});
  if (m.folder != u"old")
    out.append(
        {QStringLiteral("old"), QStringLiteral("app.vm.mark_old"), false, QStringLiteral("calls-vm-listened-") + m.id});
  if (m.folder != u"saved")
    out.append(
        {QStringLiteral("saved"), QStringLiteral("app.vm.save"), false, QStringLiteral("calls-vm-keep-") + m.id});
  if (m.folder != u"new") out.append({QStringLiteral("new"), QStringLiteral("app.vm.mark_new"), false, {}});
  out.append({QStringLiteral("transcript"), QStringLiteral("app.vm.transcript"), false, {}});
  out.append(
      {QStringLiteral("delete"), QStringLiteral("app.vm.delete"), true, QStringLiteral("calls-vm-delete-") + m.id});
  return out;
}

}  // namespace tarn::voicemail

/*
 * Reads a room's webhooks, shapes them into rows, and sends the create, rotate, toggle and delete
 * calls. load fetches the records into hooks_ and has the page rebuild; fill makes the rows from
 * hooks_, so they show what was last read. Replies to create and rotate go through webhookRevealOf
 * to show, which holds the credential in reveal_ until clearReveal or the next reply. Coroutines
 * that use this object after an await test the page's alive flag first.
 */
#include "app/chat/hub/room_webhooks.h"

#include "app/chat/hub/room_details_api.h"
#include "app/chat/hub/room_details_state.h"
#include "app/chat/public/chat_guards.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::chat::hub {

// StrictMode makes QUrl reject a malformed address instead of repairing it. QUrl stores the scheme
// in lower case, so one typed as HTTPS matches too.
bool isHttpsUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty();
}

// A path wins over a secret when the reply has both. With neither the result is none, and passing
// that to show clears an earlier credential.
std::optional<WebhookReveal> webhookRevealOf(const QJsonObject& reply, const QString& serverOrigin) {
  const QString name = reply.value(QStringLiteral("webhook")).toObject().value(QStringLiteral("name")).toString();
  const QString path = reply.value(QStringLiteral("path")).toString();
  if (!path.isEmpty()) {
    // Trailing slashes of the origin go first, then one is added if the path does not bring its
    // own: origin "host//" with path "hooks/a" or "/hooks/a" gives "host/hooks/a" both times.
    QString origin = serverOrigin;
    while (origin.endsWith(u'/')) origin.chop(1);
    return WebhookReveal{name, true, path.startsWith(u'/') ? origin + path : origin + u'/' + path};
  }
  const QString secret = reply.value(QStringLiteral("secret")).toString();
  if (!secret.isEmpty()) return WebhookReveal{name, false, secret};
  return std::nullopt;
}

namespace {

QVariantMap textWord(const QString& key, const QVariantMap& args = {}) {
  return {{QStringLiteral("key"), key}, {QStringLiteral("args"), args}};
}
QVariantMap plainWord(const QString& text) { return {{QStringLiteral("text"), text}}; }
// The time becomes finished text in the default locale when the row is filled, so a later change
// of locale shows after the next fill.
QString whenText(const ChatTime& t) { return QLocale().toString(t.dateTime().toLocalTime(), QLocale::ShortFormat); }

}  // namespace

QVariantList webhookDetails(const ChatWebhook& w) {
  QVariantList parts;
  auto part = [&parts](QVariantList words) {
    // The QVariant wrapper keeps the words together as one nested list. Appending the bare
    // QVariantList would pick the overload that joins two lists and spill its words into parts.
    if (!words.isEmpty()) parts.append(QVariant(words));
  };
  if (w.direction == u"incoming") {
    const QString hint = w.addressHint.value_or(QString());
    if (!hint.isEmpty()) part({plainWord(QStringLiteral("…/") + hint + QStringLiteral("…"))});
    part({textWord(QStringLiteral("app.chat_rich.rate"), {{QStringLiteral("count"), w.ratePerMin}})});
    if (w.lastUsedAt)
      part({textWord(QStringLiteral("app.chat_rich.last_used"), {{QStringLiteral("when"), whenText(*w.lastUsedAt)}})});
    else
      part({textWord(QStringLiteral("app.chat_rich.never_used"))});
    return parts;
  }
  if (w.url && !w.url->isEmpty()) part({plainWord(*w.url)});
  // Without a status the delivery time and error are not looked at, and the address is followed by
  // the "never delivered" text alone.
  if (!w.lastStatus) {
    part({textWord(QStringLiteral("app.chat_rich.never_delivered"))});
    return parts;
  }
  // The status becomes the end of the text key, so a status "ok" asks for
  // "app.chat_rich.status_ok", and a new status value needs a text of its own. Status, time and
  // error share one part so that spaces, not separators, stand between them.
  QVariantList words{textWord(QStringLiteral("app.chat_rich.status_") + *w.lastStatus)};
  if (w.lastDeliveryAt) words.append(plainWord(whenText(*w.lastDeliveryAt)));
  if (w.lastError && !w.lastError->isEmpty()) words.append(plainWord(*w.lastError));
  part(words);
  return parts;
}

// The body names all six fields, with null for those not given. For an incoming webhook the url
// argument is ignored, not checked; for an outgoing one the bot name is dropped. A name of blanks
// alone counts as missing.
std::optional<QJsonObject> newWebhookBody(bool incoming, const QString& name, const QString& url,
                                          const QString& botName) {
  const QString n = name.trimmed();
  if (n.isEmpty()) return std::nullopt;
  if (!incoming && !isHttpsUrl(url.trimmed())) return std::nullopt;
  const QString bot = botName.trimmed();
  return QJsonObject{{QStringLiteral("bot_avatar_url"), QJsonValue::Null},
                     {QStringLiteral("bot_name"), incoming && !bot.isEmpty() ? QJsonValue(bot) : QJsonValue::Null},
                     {QStringLiteral("direction"), incoming ? QStringLiteral("incoming") : QStringLiteral("outgoing")},
                     {QStringLiteral("name"), n},
                     {QStringLiteral("rate_per_min"), QJsonValue::Null},
                     {QStringLiteral("url"), incoming ? QJsonValue::Null : QJsonValue(url.trimmed())}};
}

namespace {

core::ApiPath webhookPath(const QString& roomId, const QString& webhookId) {
  return roomPath(roomId).seg(QStringLiteral("webhooks")).id(webhookId);
}

}  // namespace

RoomWebhooks::RoomWebhooks(RoomDetailsState& page)
    : QObject(&page),
      page_(page),
      rows_(
          [](const WebhookRow& r) { return r.id; },
          {platform::listRole("webhookId", &WebhookRow::id), platform::listRole("name", &WebhookRow::name),
           platform::listRole("direction", &WebhookRow::direction), platform::listRole("enabled", &WebhookRow::enabled),
           platform::listRole("details", &WebhookRow::details)}) {}

void RoomWebhooks::fill() {
  QList<WebhookRow> hooks;
  for (const ChatWebhook& w : hooks_) hooks.append({w.id, w.name, w.direction, w.enabled, webhookDetails(w)});
  rows_.setItems(hooks);
}

void RoomWebhooks::load() {
  std::shared_ptr<core::ApiClient> api = page_.api();
  // The coroutine takes what it needs as parameters because those are copied into its frame.
  // Captures would live in the temporary lambda, which is gone once this statement ends, while the
  // coroutine may still be waiting.
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString roomId, std::shared_ptr<bool> alive,
         RoomWebhooks* self) -> QCoro::Task<void> {
        std::function<QCoro::Task<QJsonObject>()> load = [api, roomId] {
          return api->group<RoomDetailsApi>().call(QStringLiteral("GET"),
                                                   roomPath(roomId).seg(QStringLiteral("webhooks")), {}, {},
                                                   {{QStringLiteral("limit"), QStringLiteral("50")}});
        };
        QCoro::Task<QJsonObject> loading = guardRoomCall<QJsonObject>(std::move(load));
        QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
          const QJsonObject page = co_await std::move(loading);
          // Parsed into a local list first, so an exception on the way leaves hooks_ as it was.
          QList<ChatWebhook> hooks;
          for (const QJsonValue& v : page.value(QStringLiteral("items")).toArray())
            hooks.append(ChatWebhook::fromJson(v.toObject()));
          // The page may have ended during the await. This object is the page's child, so the
          // page's flag covers self as well.
          if (!*alive) co_return;
          self->hooks_ = std::move(hooks);
          self->loaded_ = true;
          self->failed_ = false;
          // This runs inside the attempt, so an exception from the rebuild is handled like a
          // failed read and sets failed_ again, with loaded_ already true.
          self->page_.rebuild();
        });
        const platform::Outcome<void> ran = co_await std::move(attempt);
        if (!ran) {
          platform::noteHandledFailure("chat.hub", "the webhooks were not read; the section shows the failure",
                                       ran.failure());
          if (!*alive) co_return;
          // hooks_ and loaded_ are left alone, so rows from an earlier read stay on show beside
          // the failure. The next successful load clears the flag.
          self->failed_ = true;
          emit self->page_.changed();
        }
      }(api, page_.roomId(), page_.alive(), this),
      QStringLiteral("[chat] webhooks"));
}

// True means the fields were valid and the action was handed to the page, not that the server made
// the webhook. The credential arrives later, through show.
bool RoomWebhooks::create(bool incoming, const QString& name, const QString& url, const QString& botName) {
  const std::optional<QJsonObject> body = newWebhookBody(incoming, name, url, botName);
  if (!body) return false;
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  std::shared_ptr<bool> alive = page_.alive();
  RoomWebhooks* self = this;
  page_.run(QStringLiteral("create"), [api, id, body = *body, alive, self]() -> QCoro::Task<void> {
    QCoro::Task<QJsonObject> c =
        api->group<RoomDetailsApi>().call(QStringLiteral("POST"), roomPath(id).seg(QStringLiteral("webhooks")), body);
    const QJsonObject reply = co_await std::move(c);
    // If the page has ended meanwhile, the credential in the reply is dropped unseen.
    if (*alive) self->show(webhookRevealOf(reply, api->baseUrl()));
  });
  return true;
}

void RoomWebhooks::rotate(const QString& webhookId) {
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  std::shared_ptr<bool> alive = page_.alive();
  RoomWebhooks* self = this;
  // rotate, toggle and remove share the key "hook-" plus the id, so page_.run gets the same key
  // for a webhook whichever of the three is under way.
  page_.run(QStringLiteral("hook-") + webhookId, [api, id, webhookId, alive, self]() -> QCoro::Task<void> {
    QCoro::Task<QJsonObject> c = api->group<RoomDetailsApi>().call(
        QStringLiteral("POST"), webhookPath(id, webhookId).seg(QStringLiteral("rotate")));
    const QJsonObject reply = co_await std::move(c);
    if (*alive) self->show(webhookRevealOf(reply, api->baseUrl()));
  });
}

void RoomWebhooks::toggle(const QString& webhookId) {
  // Left unset when the id is not in hooks_, and then nothing is sent. The new value is the
  // opposite of the state last read, which may be older than the server's.
  std::optional<bool> enabled;
  for (const ChatWebhook& w : hooks_)
    if (w.id == webhookId) enabled = !w.enabled;
  if (!enabled) return;
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  const QJsonObject patch{{QStringLiteral("bot_avatar_url"), QJsonValue::Null},
                          {QStringLiteral("bot_name"), QJsonValue::Null},
                          {QStringLiteral("enabled"), *enabled},
                          {QStringLiteral("name"), QJsonValue::Null},
                          {QStringLiteral("rate_per_min"), QJsonValue::Null},
                          {QStringLiteral("url"), QJsonValue::Null}};
  page_.run(QStringLiteral("hook-") + webhookId, [api, id, webhookId, patch]() -> QCoro::Task<void> {
    QCoro::Task<QJsonObject> c =
        api->group<RoomDetailsApi>().call(QStringLiteral("PATCH"), webhookPath(id, webhookId), patch, kAnyVersion);
    (void)co_await std::move(c);
  });
}

void RoomWebhooks::remove(const QString& webhookId) {
  std::shared_ptr<core::ApiClient> api = page_.api();
  const QString id = page_.roomId();
  page_.run(QStringLiteral("hook-") + webhookId, [api, id, webhookId]() -> QCoro::Task<void> {
    QCoro::Task<QJsonObject> c =
        api->group<RoomDetailsApi>().call(QStringLiteral("DELETE"), webhookPath(id, webhookId), {}, kAnyVersion);
    (void)co_await std::move(c);
  });
}

void RoomWebhooks::show(std::optional<WebhookReveal> reveal) {
  reveal_ = std::move(reveal);
  emit revealChanged();
}

void RoomWebhooks::copyReveal() {
  if (!reveal_) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(reveal_->value);
}

void RoomWebhooks::clearReveal() {
  // With nothing shown there is no signal, so calling this twice notifies QML once.
  if (!reveal_) return;
  reveal_.reset();
  emit revealChanged();
}

}  // namespace tarn::chat::hub

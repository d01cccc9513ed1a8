#pragma once
// RoomWebhooks: the room's webhooks on its details page (state.webhooks in QML): the list, a new
// one, turning one on or off, rotating or revoking it, and the credential shown once. Actions run
// through the page's one busy action; their outcome is toasted by the page.
//   webhooks          GET    chat/rooms/{room}/webhooks?limit=50 -> {items}
//   createWebhook     POST   chat/rooms/{room}/webhooks {bot_avatar_url, bot_name, direction, name, rate_per_min, url}
//   rotateWebhook     POST   chat/rooms/{room}/webhooks/{id}/rotate
//       both -> {path, secret, webhook}: the address or secret is shown once (reveal) and kept
//       only in memory until Done, the next reveal or the page's end; never stored or logged,
//       and on the clipboard only when the user presses copy. Neither is ever queued offline:
//       while the server is away they fail and nothing is sent later.
//   patchWebhook      PATCH  chat/rooms/{room}/webhooks/{id}  If-Match "*"  {enabled, …null}
//   deleteWebhook     DELETE chat/rooms/{room}/webhooks/{id}  If-Match "*"
// Threading: event loop only.

#include "app/chat/model/room_admin_records.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <optional>

namespace tarn::chat::hub {

class RoomDetailsState;

struct WebhookRow {
  QString id;
  QString name;
  QString direction;
  bool enabled = false;
  QVariantList details;  // webhookDetails
  bool operator==(const WebhookRow&) const = default;
};
// The details line of a webhook as parts (shown joined by " · ", empty parts left out), each a
// list of words (joined by spaces): {key, args} for a text, {text} as it stands. Incoming: the
// address hint as "…/<hint>…", the rate, when it was last used; outgoing: the address, then the
// last delivery's status, time and error (or that nothing was delivered yet).
QVariantList webhookDetails(const ChatWebhook& w);

// The credential a create or rotate reply shows once: the incoming address (a path on the
// server, shown under the server's origin) or else the outgoing secret; none when neither.
struct WebhookReveal {
  Q_GADGET
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(bool isUrl MEMBER isUrl)
  Q_PROPERTY(QString value MEMBER value)

 public:
  QString name;
  bool isUrl = false;
  QString value;  // never empty in a reveal
  bool operator==(const WebhookReveal&) const = default;
};
std::optional<WebhookReveal> webhookRevealOf(const QJsonObject& reply, const QString& serverOrigin);
// The new webhook's body, or none while it is not valid (a name; an https address for outgoing).
std::optional<QJsonObject> newWebhookBody(bool incoming, const QString& name, const QString& url,
                                          const QString& botName);
bool isHttpsUrl(const QString& text);

class RoomWebhooks : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  // The credential shown once (empty while none is).
  Q_PROPERTY(tarn::chat::hub::WebhookReveal reveal READ reveal NOTIFY revealChanged)

 public:
  explicit RoomWebhooks(RoomDetailsState& page);

  QObject* rowsObject() { return &rows_; }
  const platform::KeyedListModel<WebhookRow>& list() const { return rows_; }
  bool loaded() const { return loaded_; }
  bool failed() const { return failed_; }
  WebhookReveal reveal() const { return reveal_.value_or(WebhookReveal{}); }
  const std::optional<WebhookReveal>& revealValue() const { return reveal_; }

  // Whether an outgoing webhook may deliver to this address (the form's error text follows it).
  Q_INVOKABLE bool urlUsable(const QString& url) const { return isHttpsUrl(url.trimmed()); }
  // False when the fields are not valid (nothing sent).
  Q_INVOKABLE bool create(bool incoming, const QString& name, const QString& url, const QString& botName);
  Q_INVOKABLE void rotate(const QString& webhookId);
  Q_INVOKABLE void toggle(const QString& webhookId);
  Q_INVOKABLE void remove(const QString& webhookId);
  // The user's explicit copy of the shown credential.
  Q_INVOKABLE void copyReveal();
  Q_INVOKABLE void clearReveal();

  void load();
  // The rows from the webhooks last read; throws platform::ListModelError on a repeated id.
  void fill();
  void redraw() { emit changed(); }

 signals:
  void changed();
  void revealChanged();

 private:
  void show(std::optional<WebhookReveal> reveal);

  RoomDetailsState& page_;
  platform::KeyedListModel<WebhookRow> rows_;
  QList<ChatWebhook> hooks_;
  bool loaded_ = false;
  bool failed_ = false;
  std::optional<WebhookReveal> reveal_;
};

}  // namespace tarn::chat::hub

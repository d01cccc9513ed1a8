/*
 * Turns chat messages into a plain-text transcript and sends a room's draft, summary and
 * translation requests. Each request builds its path and JSON body, then goes through guardedPost,
 * which runs the POST inside the chat guard and decodes the reply as AiText. The transcript
 * helpers are pure and send nothing. The one piece of shared state written here is the provider
 * flag that isChatAiOffError raises.
 */
#include "app/ai/room/room_ai.h"

#include "app/chat/public/chat_guards.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_path.h"
#include "app/core/records/record_io.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace tarn::ai {

TARN_RECORD_DEFINE(AiText)

namespace {

class RoomAiApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<AiText> post(core::ApiPath path, QJsonObject body) const {
    QCoro::Task<platform::Response> sending =
        send(compose(QStringLiteral("POST"), path, {}, platform::RequestBody(body)));
    const platform::Response reply = co_await std::move(sending);
    co_return AiText::fromJson(objectOf(reply));
  }
};

// The group pointer is borrowed from the client, so the by-value shared_ptr in this coroutine's
// frame must stay: it keeps the client alive until the reply is in. The lambda holds its own
// copies of path and body.
QCoro::Task<AiText> guardedPost(std::shared_ptr<core::ApiClient> api, core::ApiPath path, QJsonObject body) {
  const RoomAiApi* calls = &api->group<RoomAiApi>();
  QCoro::Task<AiText> posting = chat::guardChatCall<AiText>([calls, path, body] { return calls->post(path, body); });
  co_return co_await std::move(posting);
}

// An absent value is written as an explicit null, so its key stays in the body; an empty string
// stays an empty string.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

}  // namespace

QJsonObject AiDraftRequest::toJson() const {
  return {{QStringLiteral("instruction"), orNull(instruction)},
          {QStringLiteral("language"), language},
          {QStringLiteral("message_id"), orNull(messageId)}};
}

// A missing code compares unequal and gives false. On a match the flag is raised for everyone who
// reads the provider, and nothing here lowers it again.
bool isChatAiOffError(platform::ProviderContainer& container, const std::optional<QString>& code) {
  if (code != u"VELK-CHAT-AI-OFF") return false;
  container.readNotifier(chatAiOffProvider).setState(true);
  return true;
}

// Line breaks count as whitespace, so "a\n\n b" becomes "a b" and each message fits one transcript
// line. A body of blanks becomes empty, which chatTranscript tests for.
QString collapsedBody(const QString& body) {
  static const QRegularExpression spaces(QStringLiteral("\\s+"));
  return QString(body).replace(spaces, QStringLiteral(" ")).trimmed();
}

// The empty-id test stops a user without an id from matching a message whose sender id is empty.
bool isOwnMessage(const chat::ChatMessage& message, const QString& myUserId) {
  return !message.bot && !myUserId.isEmpty() && message.senderUserId == myUserId;
}

QString transcriptAuthor(const chat::ChatMessage& message, const QString& myUserId, const QString& youText,
                         const QHash<QString, QString>& memberNames) {
  if (isOwnMessage(message, myUserId)) return youText;
  if (message.bot) return message.bot->name;
  const QString id = message.senderUserId.value_or(QString());
  const QString name = memberNames.value(id);
  return name.isEmpty() ? id : name;
}

QString chatTranscript(const QList<chat::ChatMessage>& messages, std::optional<qint64> threshold,
                       const std::function<QString(const chat::ChatMessage&)>& author, int limit) {
  // These pointers refer into `messages`, which is neither copied nor changed before the lines are
  // built.
  QList<const chat::ChatMessage*> kept;
  for (const chat::ChatMessage& m : messages) {
    if (m.isDeleted() || m.systemKind) continue;
    if (collapsedBody(m.body).isEmpty() && !m.attachment) continue;
    kept.append(&m);
  }
  // With threshold 10, seqs 8, 10, 11 and 12 leave 11 and 12; `limit` does not cap this choice.
  QList<const chat::ChatMessage*> chosen;
  if (threshold)
    for (const chat::ChatMessage* m : kept)
      if (m->seq > *threshold) chosen.append(m);
  // Without a threshold, or with nothing beyond it, the tail of the list is used: 25 kept and
  // limit 20 start at index 5, while 8 kept start at 0.
  if (chosen.isEmpty()) chosen = kept.mid(std::max<qsizetype>(0, kept.size() - limit));
  QStringList lines;
  for (const chat::ChatMessage* m : chosen) {
    const QString body = collapsedBody(m->body);
    // An empty body implies an attachment, because the first loop dropped messages with neither;
    // the line then reads like "Ann: [file plan.pdf]".
    lines.append(author(*m) + QStringLiteral(": ") +
                 (body.isEmpty() ? QStringLiteral("[file ") + m->attachment->fileName + u']' : body));
  }
  return lines.join(u'\n');
}

QString recentTranscript(const QList<chat::ChatMessage>& messages,
                         const std::function<QString(const chat::ChatMessage&)>& author) {
  return chatTranscript(messages, std::nullopt, author, 20);
}

QCoro::Task<AiText> aiDraft(std::shared_ptr<core::ApiClient> api, QString roomId, QString language,
                            std::optional<QString> messageId) {
  AiDraftRequest request;
  request.language = language;
  request.messageId = messageId;
  QCoro::Task<AiText> posting = guardedPost(
      std::move(api),
      core::ApiPath(QStringLiteral("chat/rooms")).id(roomId).seg(QStringLiteral("ai")).seg(QStringLiteral("draft")),
      request.toJson());
  co_return co_await std::move(posting);
}

QCoro::Task<AiText> aiSummary(std::shared_ptr<core::ApiClient> api, QString roomId, QString language,
                              std::optional<QString> threadId) {
  const QJsonObject body{{QStringLiteral("language"), language}, {QStringLiteral("thread_id"), orNull(threadId)}};
  QCoro::Task<AiText> posting = guardedPost(
      std::move(api),
      core::ApiPath(QStringLiteral("chat/rooms")).id(roomId).seg(QStringLiteral("ai")).seg(QStringLiteral("summary")),
      body);
  co_return co_await std::move(posting);
}

QCoro::Task<AiText> aiTranslate(std::shared_ptr<core::ApiClient> api, QString roomId, QString messageId, QString to) {
  const QJsonObject body{{QStringLiteral("to"), to}};
  QCoro::Task<AiText> posting = guardedPost(std::move(api),
                                            core::ApiPath(QStringLiteral("chat/rooms"))
                                                .id(roomId)
                                                .seg(QStringLiteral("messages"))
                                                .id(messageId)
                                                .seg(QStringLiteral("ai"))
                                                .seg(QStringLiteral("translate")),
                                            body);
  co_return co_await std::move(posting);
}

}  // namespace tarn::ai

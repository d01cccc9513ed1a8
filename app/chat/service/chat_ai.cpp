/*
 * Sends the two chat AI calls, a drafted reply and a translation, and turns the JSON answer into
 * an AiText. Each public function builds its own path and body and hands them to one shared
 * helper, which posts them through a REST group of the account's client, inside the guard that
 * shapes failures. The flag for a switched-off AI is only declared with its starting value here;
 * these calls do not set it.
 */
#include "app/chat/service/chat_ai.h"

#include "app/chat/model/chat_record_io.h"
#include "app/chat/service/chat_guards.h"
#include "app/core/accounts/account_providers.h"

namespace tarn::chat {

TARN_CHAT_RECORD_DEFINE(AiText)

const platform::StateProvider<bool> chatAiOffProvider(QStringLiteral("chatAiOffProvider"), [](platform::Ref& ref) {
  // Watched only for its effect: a new client rebuilds this provider, which puts the flag back to
  // false.
  ref.watch(core::apiClientProvider);
  return false;
});

QString chatLanguageTag(const QLocale& locale) { return locale.bcp47Name(); }

namespace {

class ChatAiGroup : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // Goes through compose() and send() and returns the reply's JSON object; failures pass on to the
  // guard around it.
  QCoro::Task<QJsonObject> post(core::ApiPath path, QJsonObject body) const {
    platform::RequestOptions request = compose(QStringLiteral("POST"), path, {}, platform::RequestBody(body));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return objectOf(reply);
  }
};

QCoro::Task<AiText> postForText(std::shared_ptr<core::ApiClient> api, core::ApiPath path, QJsonObject body) {
  // A bare pointer into the client. It stays good across the await because this coroutine holds
  // the client's shared pointer in its own parameter.
  ChatAiGroup* group = &api->group<ChatAiGroup>();
  QCoro::Task<QJsonObject> guarded =
      guardChatCallCodeOnly<QJsonObject>([group, path, body] { return group->post(path, body); });
  const QJsonObject reply = co_await std::move(guarded);
  co_return AiText::fromJson(reply);
}

}  // namespace

QCoro::Task<AiText> draftReply(std::shared_ptr<core::ApiClient> api, QString roomId, QString language,
                               std::optional<QString> messageId) {
  // All three keys are written each time. The instruction is null in every call, and message_id is
  // null when the draft does not answer a particular message.
  const QJsonObject body{{QStringLiteral("instruction"), QJsonValue::Null},
                         {QStringLiteral("language"), language},
                         {QStringLiteral("message_id"), messageId ? QJsonValue(*messageId) : QJsonValue::Null}};
  const core::ApiPath path =
      core::ApiPath(QStringLiteral("chat/rooms")).id(roomId).seg(QStringLiteral("ai")).seg(QStringLiteral("draft"));
  QCoro::Task<AiText> posting = postForText(std::move(api), path, body);
  co_return co_await std::move(posting);
}

QCoro::Task<AiText> translateMessage(std::shared_ptr<core::ApiClient> api, QString roomId, QString messageId,
                                     QString language) {
  const QJsonObject body{{QStringLiteral("to"), language}};
  const core::ApiPath path = core::ApiPath(QStringLiteral("chat/rooms"))
                                 .id(roomId)
                                 .seg(QStringLiteral("messages"))
                                 .id(messageId)
                                 .seg(QStringLiteral("ai"))
                                 .seg(QStringLiteral("translate"));
  QCoro::Task<AiText> posting = postForText(std::move(api), path, body);
  co_return co_await std::move(posting);
}

}  // namespace tarn::chat

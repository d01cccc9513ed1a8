/*
 * Asks the server's AI for a reply draft or a translation and hands the text on by signal. draft
 * and translate check that the aids are offered and that no request is running, then both go
 * through run, which ends in either result or toast if the object still lives. The off switch is
 * shared through a provider: setScreen starts watching it, and run sets it when the server answers
 * that its AI is off.
 */
#include "app/chat/hub/chat_ai_state.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_ai.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

namespace tarn::chat::hub {

ChatAiState::ChatAiState(QObject* parent) : ViewModel(parent) {}

ChatAiState::~ChatAiState() {
  lifetime_.end();
  releaseSubscriptions();
}

QObject* ChatAiState::screen() const { return screen_.data(); }

void ChatAiState::setScreen(QObject* screen) {
  auto* s = qobject_cast<ChatRoomScreen*>(screen);
  if (s == screen_) return;
  screen_ = s;
  emit changed();
  // Followed once the object is in place in its scope (its container is found through its parents).
  if (s)
    QMetaObject::invokeMethod(
        this,
        [this] {
          watch(chatAiOffProvider, [this](bool off) {
            aiOff_ = off;
            emit changed();
          });
        },
        Qt::QueuedConnection);
}

// Every unknown counts as no: without a room, with the encryption state not yet known, or before
// the flag is read (aiOff_ starts true), nothing is offered.
bool ChatAiState::offered() const {
  const std::shared_ptr<ChatRoomState> room = screen_ ? screen_->room() : nullptr;
  return room && !room->e2eEnabled().value_or(true) && !aiOff_;
}

QStringList ChatAiState::withAi(const QStringList& actions, const QString& messageId) const {
  if (!offered() || actions.isEmpty() || messageId.startsWith(u"local:") || messageId.startsWith(u"pending:"))
    return actions;
  QStringList out = actions;
  out << QStringLiteral("ai-draft") << QStringLiteral("translate");
  return out;
}

// An empty id is fine here and means a draft tied to no particular message; translate refuses it.
void ChatAiState::draft(const QString& messageId) {
  if (busy_ || !offered()) return;
  platform::detach(run(true, messageId), QStringLiteral("chat AI draft"));
}

void ChatAiState::translate(const QString& messageId) {
  if (busy_ || !offered() || messageId.isEmpty()) return;
  platform::detach(run(false, messageId), QStringLiteral("chat AI translation"));
}

QCoro::Task<void> ChatAiState::run(bool drafting, QString messageId) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> room = screen_ ? screen_->room() : nullptr;
  if (!room) co_return;
  busy_ = true;
  emit changed();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  // Taken before the wait, so a screen switched meanwhile does not alter the request.
  const QString roomId = room->roomId();
  const QString language = chatLanguageTag(locale_);
  std::optional<AiText> text;
  QString failure;
  try {
    std::optional<QString> about;
    if (!messageId.isEmpty()) about = messageId;
    QCoro::Task<AiText> asking =
        drafting ? draftReply(api, roomId, language, about) : translateMessage(api, roomId, messageId, language);
    text = co_await std::move(asking);
  } catch (const ChatError& e) {
    // The provider is reached through this object's container, hence the alive test; the watch
    // then carries the flag into aiOff_ and both aids are withdrawn.
    if (e.code.value_or(QString()) == u"VELK-CHAT-AI-OFF" && alive)
      container().readNotifier(chatAiOffProvider).setStateIfChanged(true);
    failure = chatActionErrorKey(e);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[chat AI] the server's AI did not answer:" << e.what();
    failure = chatActionErrorKey(ChatError{});
  }
  if (!alive) co_return;
  busy_ = false;
  emit changed();
  // No text means that one of the catches ran and filled failure.
  if (!text) {
    emit toast(failure);
    co_return;
  }
  if (drafting)
    emit result(QStringLiteral("app.chat_collab.ai_draft"), text->text, QStringLiteral("app.chat_collab.ai_use_draft"),
                messageId);
  else
    emit result(QStringLiteral("app.chat_collab.ai_translation"), text->text, QString(), messageId);
}

}  // namespace tarn::chat::hub

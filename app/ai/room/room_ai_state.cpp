#include "app/ai/room/room_ai_state.h"

#include "app/ai/room/room_ai.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/l10n/localizer.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtCore/QVariantMap>

namespace tarn::ai {

RoomAiState::RoomAiState(QObject* parent) : RoomScreenPart(Follow::everyChange, parent) {}

void RoomAiState::followScreen() {
  if (!following_) {
    following_ = true;
    platform::ProviderContainer& c = container();
    off_ = c.read(chatAiOffProvider);
    offWatch_ = c.listen(chatAiOffProvider, [this](const bool& off) {
      off_ = off;
      emit changed();
    });
  }
  RoomScreenPart::followScreen();
}

bool RoomAiState::offered() const { return !off_ && screenLoaded() && !screenEncrypted(); }

bool RoomAiState::refusedHere() {
  // A menu built before the server turned them off may still offer them: say so.
  if (off_) emit toast(QStringLiteral("app.chat_collab.err_ai_off"));
  return !offered() || busy_;
}

void RoomAiState::draft(const QString& messageId) {
  if (refusedHere()) return;
  platform::detach(run(Kind::draft, messageId), QStringLiteral("chat ai draft"));
}

void RoomAiState::summarize() {
  if (refusedHere()) return;
  platform::detach(run(Kind::summary, {}), QStringLiteral("chat ai summary"));
}

void RoomAiState::summarizeThread(const QString& rootId) {
  if (rootId.isEmpty() || refusedHere()) return;
  platform::detach(run(Kind::threadSummary, rootId), QStringLiteral("chat ai thread summary"));
}

QVariantList RoomAiState::attachItems() const {
  if (!offered()) return {};
  return {QVariantMap{{QStringLiteral("key"), QStringLiteral("ai-draft")},
                      {QStringLiteral("label"), QStringLiteral("app.chat_collab.ai_draft")}}};
}

QStringList RoomAiState::messageActions(const QStringList& actions) const {
  QStringList out = actions;
  if (offered() && actions.contains(QStringLiteral("forward")) && actions.contains(QStringLiteral("copy")))
    out << QStringLiteral("translate") << QStringLiteral("ai-draft");
  return out;
}

void RoomAiState::translate(const QString& messageId) {
  if (messageId.isEmpty() || refusedHere()) return;
  platform::detach(run(Kind::translation, messageId), QStringLiteral("chat ai translation"));
}

QCoro::Task<void> RoomAiState::run(Kind kind, QString messageId) {
  platform::AliveGuard alive = lifetime_.guard();
  const QString roomId = screenRoomId();
  if (roomId.isEmpty()) co_return;
  platform::ProviderContainer* c = &container();
  std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
  const QString language = core::currentCaptionLanguageTag();
  busy_ = true;
  emit changed();
  std::optional<AiText> got;
  std::optional<chat::ChatError> refused;
  try {
    if (kind == Kind::draft) {
      QCoro::Task<AiText> asking =
          aiDraft(api, roomId, language, messageId.isEmpty() ? std::nullopt : std::optional<QString>(messageId));
      got = co_await std::move(asking);
    } else if (kind == Kind::summary || kind == Kind::threadSummary) {
      const std::optional<QString> thread =
          kind == Kind::threadSummary ? std::optional<QString>(messageId) : std::nullopt;
      QCoro::Task<AiText> asking = aiSummary(api, roomId, language, thread);
      got = co_await std::move(asking);
    } else {
      QCoro::Task<AiText> asking = aiTranslate(api, roomId, messageId, language);
      got = co_await std::move(asking);
    }
  } catch (const chat::ChatError& e) {
    refused = e;
  } catch (const std::exception& e) {
    qWarning().noquote() << "[chat ai] no answer:" << e.what();
    refused = chat::ChatError{};
  }
  if (!alive) co_return;
  busy_ = false;
  if (refused) {
    isChatAiOffError(*c, refused->code);
    emit changed();
    emit toast(chat::chatActionErrorKey(*refused));
    co_return;
  }
  text_ = got->text;
  answers_ = kind == Kind::draft ? messageId : QString();
  titleKey_ = kind == Kind::draft           ? QStringLiteral("app.chat_collab.ai_draft")
              : kind == Kind::summary       ? QStringLiteral("app.chat_collab.ai_summary_unread")
              : kind == Kind::threadSummary ? QStringLiteral("app.chat_collab.ai_summary_thread")
                                            : QStringLiteral("app.chat_collab.ai_translation");
  actionKey_ = kind == Kind::draft ? QStringLiteral("app.chat_collab.ai_use_draft") : QString();
  emit changed();
  emit resultReady();
}

QString RoomAiState::useResult() {
  if (actionKey_.isEmpty()) return {};
  if (!answers_.isEmpty() && screenMayPost()) replyOnScreen(answers_);
  return text_;
}

}  // namespace tarn::ai

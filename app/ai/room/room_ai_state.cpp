/*
 * Routes each assist to the server or the device, runs it as a detached coroutine and publishes
 * the answer through properties and signals. The public calls check the gates first, then start
 * run() for the server or runHere() for the device; run() can go on into runHere() when the server
 * answers that its AI is off. Both set busy_ before they first suspend and clear it once the
 * answer is in, and the public calls refuse while it is set. A server answer fills text_,
 * titleKey_, actionKey_ and answers_ before resultReady goes out, while a device answer travels in
 * deviceResult and leaves those fields alone.
 */
#include "app/ai/room/room_ai_state.h"

#include "app/ai/ondevice/on_device_ai_providers.h"
#include "app/ai/room/room_ai.h"
#include "app/ai/room/room_on_device.h"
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

// Subscribes on the first call only, as following_ stays true afterwards; later calls just pass
// through to the base. off_ is read before the listener is added, so offered() has the flag's
// present value without waiting for a change.
void RoomAiState::followScreen() {
  if (!following_) {
    following_ = true;
    platform::ProviderContainer& c = container();
    off_ = c.read(chatAiOffProvider);
    offWatch_ = c.listen(chatAiOffProvider, [this](const bool& off) {
      off_ = off;
      emit changed();
    });
    watch(onDeviceAiAvailabilityProvider(onDeviceLanguageTag()), [this](const OnDeviceAiAvailability& a) {
      if (a == device_) return;
      device_ = a;
      emit changed();
    });
  }
  RoomScreenPart::followScreen();
}

bool RoomAiState::offered() const { return !off_ && screenLoaded() && !screenEncrypted(); }

// Has a side effect besides its answer: with off_ set it raises a toast on each call, so ask it
// once per user action. A room that is not loaded, an encrypted one or a running request refuses
// silently.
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
  // refusedHere() does not fit here, because off_ alone is no refusal: with off_ set and a device
  // that can summarise, the summary still runs. An encrypted room stops here, before either route.
  if (busy_ || !screenLoaded() || screenEncrypted()) return;
  switch (summaryRoute(off_, device_)) {
    case AssistRoute::server:
      platform::detach(run(Kind::summary, {}), QStringLiteral("chat ai summary"));
      break;
    case AssistRoute::device:
      platform::detach(runHere(Kind::summary, {}), QStringLiteral("chat summary on the device"));
      break;
    case AssistRoute::none:
      emit toast(QStringLiteral("app.chat_collab.err_ai_off"));
      break;
  }
}

void RoomAiState::summarizeThread(const QString& rootId) {
  // The id is tested first, so an empty one returns without the toast refusedHere() might raise. A
  // thread summary has no device route.
  if (rootId.isEmpty() || refusedHere()) return;
  platform::detach(run(Kind::threadSummary, rootId), QStringLiteral("chat ai thread summary"));
}

QVariantList RoomAiState::attachItems() const {
  if (!offered()) return {};
  return {QVariantMap{{QStringLiteral("key"), QStringLiteral("ai-draft")},
                      {QStringLiteral("label"), QStringLiteral("app.chat_collab.ai_draft")}}};
}

// Takes "forward" and "copy" together as the mark of a plain message. Given copy and forward while
// offered() holds, it adds translate and ai-draft; with off_ set and a device that can translate,
// only translate; given copy alone, the list comes back as it was.
QStringList RoomAiState::messageActions(const QStringList& actions) const {
  QStringList out = actions;
  if (!actions.contains(QStringLiteral("forward")) || !actions.contains(QStringLiteral("copy"))) return out;
  if (offered() || device_.canTranslate()) out << QStringLiteral("translate");
  if (offered()) out << QStringLiteral("ai-draft");
  return out;
}

void RoomAiState::translate(const QString& messageId) {
  if (messageId.isEmpty() || busy_) return;
  // An encrypted room's text never goes to the server.
  switch (translationRoute(off_ || screenEncrypted(), device_)) {
    case AssistRoute::server:
      // On this route off_ and the encryption flag are false and nothing is running, so the check
      // can only fail for a room not loaded yet, which shows no toast.
      if (!refusedHere()) platform::detach(run(Kind::translation, messageId), QStringLiteral("chat ai translation"));
      break;
    case AssistRoute::device:
      platform::detach(runHere(Kind::translation, messageId), QStringLiteral("chat translation on the device"));
      break;
    case AssistRoute::none:
      // Called only for its toast, which appears when off_ is set; the answer does not matter
      // here.
      refusedHere();
      break;
  }
}

QCoro::Task<void> RoomAiState::run(Kind kind, QString messageId) {
  // The guard is taken before the first co_await, since the object may be destroyed while the
  // request is out. kind and messageId are passed by value and so live in the coroutine's frame.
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
      // An empty id means a draft for the room and is passed as nullopt, not as an empty string.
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
    // Other exceptions become a default ChatError, so there is a single refusal path below, busy_
    // is cleared on it too, and got holds a value whenever refused is empty.
    refused = chat::ChatError{};
  }
  // No member may be touched between the await and this check.
  if (!alive) co_return;
  busy_ = false;
  if (refused) {
    // Called for its effect on chatAiOffProvider; the new value reaches off_ through the listener
    // set up in followScreen(). The returned bool is not needed, as the route below looks at the
    // code itself.
    isChatAiOffError(*c, refused->code);
    emit changed();
    // Only the room summary and a translation can move to the device; a draft or thread summary
    // ends in the toast. For example, an AI-off code on a translation with canTranslate() true
    // gives the device route, and the refusal itself is not shown.
    const AssistRoute next = kind == Kind::summary       ? summaryAfterRefusal(refused->code, device_)
                             : kind == Kind::translation ? translationAfterRefusal(refused->code, device_)
                                                         : AssistRoute::none;
    if (next == AssistRoute::device) {
      // busy_ was cleared above; runHere() sets it again before it first suspends.
      QCoro::Task<void> here = runHere(kind, messageId);
      co_await std::move(here);
      co_return;
    }
    emit toast(chat::chatActionErrorKey(*refused));
    co_return;
  }
  text_ = got->text;
  // Remembers the message for useResult(). The other kinds store an empty id, which also drops the
  // target left by an earlier draft.
  answers_ = kind == Kind::draft ? messageId : QString();
  titleKey_ = kind == Kind::draft           ? QStringLiteral("app.chat_collab.ai_draft")
              : kind == Kind::summary       ? QStringLiteral("app.chat_collab.ai_summary_unread")
              : kind == Kind::threadSummary ? QStringLiteral("app.chat_collab.ai_summary_thread")
                                            : QStringLiteral("app.chat_collab.ai_translation");
  actionKey_ = kind == Kind::draft ? QStringLiteral("app.chat_collab.ai_use_draft") : QString();
  emit changed();
  emit resultReady();
}

// Knows two cases: a summary, and everything else as a translation. Callers must therefore pass
// only Kind::summary or Kind::translation.
QCoro::Task<void> RoomAiState::runHere(Kind kind, QString messageId) {
  platform::AliveGuard alive = lifetime_.guard();
  // The shared pointer stays in this frame because the device calls take the bridge by reference
  // and need it until they finish.
  std::shared_ptr<OnDeviceAiBridge> bridge = container().read(onDeviceAiBridgeProvider);
  const QString tag = onDeviceLanguageTag();
  busy_ = true;
  emit changed();
  DeviceAnswer answer;
  if (kind == Kind::summary) {
    emit toast(QStringLiteral("app.ondevice_ai.working"));
    QCoro::Task<DeviceAnswer> asking = summariseChatHere(*bridge, unreadTranscript(), tag);
    answer = co_await std::move(asking);
  } else {
    // bodyOf() gives an empty string for a message that is gone, deleted or encrypted;
    // translateHere() then answers with a failure key without asking the bridge.
    QCoro::Task<DeviceAnswer> asking = translateHere(*bridge, bodyOf(messageId), tag);
    answer = co_await std::move(asking);
  }
  if (!alive) co_return;  // the room went: no dialog, no toast
  busy_ = false;
  emit changed();
  if (!answer.text) {
    emit toast(answer.failureKey);
    co_return;
  }
  const QString title = kind == Kind::summary ? QStringLiteral("app.ondevice_ai.chat_summary_title")
                                              : QStringLiteral("app.ondevice_ai.translation_title");
  emit deviceResult(*answer.text, title);
}

QString RoomAiState::unreadTranscript() const {
  const QHash<QString, QString> names = screenMemberNames();
  const QString me = screenMyUserId();
  const QString you = youText_.isEmpty() ? QStringLiteral("You") : youText_;
  return chatTranscript(screenMessages(), screenReadSeqAtOpen(),
                        [&](const chat::ChatMessage& m) { return transcriptAuthor(m, me, you, names); });
}

QString RoomAiState::bodyOf(const QString& messageId) const {
  // Searches the screen's current messages only. An unset encrypted flag counts as not encrypted.
  for (const chat::ChatMessage& m : screenMessages())
    if (m.id == messageId) return m.isDeleted() || m.encrypted.value_or(false) ? QString() : m.body;
  return {};
}

// Gives text only for a draft, as actionKey_ is empty for the other kinds. A draft for the room
// has no answers_ and sets no reply target; a user who may not post still gets the text. Nothing
// is cleared, so a second call returns the same draft.
QString RoomAiState::useResult() {
  if (actionKey_.isEmpty()) return {};
  if (!answers_.isEmpty() && screenMayPost()) replyOnScreen(answers_);
  return text_;
}

}  // namespace tarn::ai

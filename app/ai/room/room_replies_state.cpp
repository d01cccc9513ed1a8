/*
 * Builds a transcript of the room's recent messages, asks the device's model for replies to it and
 * keeps them for the sheet to choose from. suggest() checks the gates and starts run(), which
 * holds busy_ until the model answers; repliesReady follows once replies_ is filled.
 */
#include "app/ai/room/room_replies_state.h"

#include "app/ai/ondevice/on_device_ai_failure.h"
#include "app/ai/ondevice/on_device_ai_providers.h"
#include "app/ai/room/room_ai.h"
#include "app/platform/async/detach.h"

#include <QtCore/QDebug>
#include <QtCore/QHash>
#include <QtCore/QVariantMap>

namespace tarn::ai {

RoomRepliesState::RoomRepliesState(QObject* parent) : RoomScreenPart(Follow::everyChange, parent) {}

void RoomRepliesState::followScreen() {
  if (!following_) {
    following_ = true;
    watch(onDeviceAiAvailabilityProvider(onDeviceLanguageTag()), [this](const OnDeviceAiAvailability& a) {
      // Only the reply ability matters here, so a change in the device's other abilities emits
      // nothing.
      if (a.canSuggestReplies() == mayRun_) return;
      mayRun_ = a.canSuggestReplies();
      emit changed();
    });
  }
  RoomScreenPart::followScreen();
}

bool RoomRepliesState::offered() const { return mayRun_ && screenLoaded() && !screenMessages().isEmpty(); }

QVariantList RoomRepliesState::attachItems() const {
  if (!offered()) return {};
  return {QVariantMap{{QStringLiteral("key"), QStringLiteral("ai-replies")},
                      {QStringLiteral("label"), QStringLiteral("app.ondevice_ai.replies")}}};
}

void RoomRepliesState::suggest() {
  if (!offered() || busy_) return;
  platform::detach(run(), QStringLiteral("chat reply suggestions"));
}

QString RoomRepliesState::choose(int index) const {
  // The index may come from a sheet opened before replies_ was replaced, hence both bounds are
  // checked.
  return index >= 0 && index < replies_.size() ? replies_.at(index) : QString();
}

QCoro::Task<void> RoomRepliesState::run() {
  platform::AliveGuard alive = lifetime_.guard();
  if (screenRoomId().isEmpty()) co_return;
  const QHash<QString, QString> names = screenMemberNames();
  const QString me = screenMyUserId();
  const QString you = youText_.isEmpty() ? QStringLiteral("You") : youText_;
  // Built before the first suspension, so messages that arrive while the model works do not alter
  // the request.
  const QString conversation = recentTranscript(
      screenMessages(), [&](const chat::ChatMessage& m) { return transcriptAuthor(m, me, you, names); });
  // Held in the frame because the request uses the bridge by reference across the await.
  std::shared_ptr<OnDeviceAiBridge> bridge = container().read(onDeviceAiBridgeProvider);
  busy_ = true;
  emit changed();
  emit toast(QStringLiteral("app.ondevice_ai.working"));
  QStringList got;
  QString failed;
  try {
    QCoro::Task<QStringList> asking = onDeviceReplySuggestions(*bridge, conversation, onDeviceLanguageTag());
    got = co_await std::move(asking);
  } catch (const OnDeviceAiFailure& e) {
    failed = onDeviceAiErrorKey(e);
  }
  // The screen may have gone during the await; members are off limits until this check has passed.
  if (!alive) co_return;
  busy_ = false;
  if (!failed.isEmpty()) {
    emit changed();
    emit toast(failed);
    // A failure leaves the earlier replies_ in place.
    co_return;
  }
  replies_ = got;
  emit changed();
  emit repliesReady();
}

}  // namespace tarn::ai

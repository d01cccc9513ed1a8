#include "app/chat/model/chat_limits.h"

#include "app/chat/model/chat_record_io.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QLoggingCategory>

#include <exception>

namespace tarn::chat {

namespace {
Q_LOGGING_CATEGORY(lcLimits, "tarn.chat.limits")
}

TARN_CHAT_RECORD_DEFINE(ChatControls)
TARN_CHAT_RECORD_DEFINE(ChatLimits)

ChatMediaLimits ChatMediaLimits::fromLimits(const ChatLimits& l) {
  return {l.maxVideoMb,    l.videoNoteMaxMb,    l.videoNoteMaxSeconds, l.liveLocation,
          l.maxVideoBytes, l.videoNoteMaxBytes, l.e2eEnabled};
}

ChatMediaLimits ChatMediaLimits::fromControls(const ChatControls& c) {
  ChatMediaLimits m;
  m.maxVideoMb = c.maxVideoMb.value_or(m.maxVideoMb);
  m.videoNoteMaxMb = c.videoNoteMaxMb.value_or(m.videoNoteMaxMb);
  m.videoNoteMaxSeconds = c.videoNoteMaxSeconds.value_or(m.videoNoteMaxSeconds);
  m.liveLocation = c.liveLocation.value_or(m.liveLocation);
  m.e2eEnabled = c.e2eEnabled;
  return m;
}

QCoro::Task<ChatMediaLimits> resolveMediaLimits(std::function<QCoro::Task<ChatLimits>()> limits,
                                                std::function<QCoro::Task<ChatControls>()> controls) {
  QCoro::Task<platform::Outcome<ChatLimits>> lTask = platform::outcomeOf(std::move(limits));
  const platform::Outcome<ChatLimits> l = co_await std::move(lTask);
  if (l) co_return ChatMediaLimits::fromLimits(l.value());
  qCDebug(lcLimits).noquote() << "chat limits not read:" << platform::describeError(l.failure());
  QCoro::Task<platform::Outcome<ChatControls>> cTask = platform::outcomeOf(std::move(controls));
  const platform::Outcome<ChatControls> c = co_await std::move(cTask);
  if (c) co_return ChatMediaLimits::fromControls(c.value());
  qCDebug(lcLimits).noquote() << "chat controls not read:" << platform::describeError(c.failure());
  co_return ChatMediaLimits{};
}

}  // namespace tarn::chat

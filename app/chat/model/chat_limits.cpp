#include "app/chat/model/chat_limits.h"

#include "app/chat/model/chat_record_io.h"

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
  try {
    QCoro::Task<ChatLimits> reading = limits();
    const ChatLimits l = co_await std::move(reading);
    co_return ChatMediaLimits::fromLimits(l);
  } catch (const std::exception& e) {
    qCDebug(lcLimits) << "chat limits not read:" << e.what();
  }
  try {
    QCoro::Task<ChatControls> reading = controls();
    const ChatControls c = co_await std::move(reading);
    co_return ChatMediaLimits::fromControls(c);
  } catch (const std::exception& e) {
    qCDebug(lcLimits) << "chat controls not read:" << e.what();
  }
  co_return ChatMediaLimits{};
}

}  // namespace tarn::chat

#include "app/chat/message/room_banners.h"

namespace tarn::chat {

PinnedBarView pinnedBarView(const QList<ChatMessage>& pins, qint64 currentIndex,
                            const std::function<QString(const ChatMessage&)>& senderName,
                            const std::function<std::optional<QString>(const ChatMessage&)>& plaintext) {
  PinnedBarView view;
  if (pins.isEmpty()) return view;
  const qint64 n = pins.size();
  const qint64 i = ((currentIndex % n) + n) % n;
  const ChatMessage& pin = pins.at(i);
  view.shown = true;
  view.index = int(i);
  view.count = int(n);
  view.labelKey = n == 1 ? QStringLiteral("app.msg3a.pinned_one") : QStringLiteral("app.msg3a.pinned_of");
  view.messageId = pin.id;
  view.sender = senderName ? senderName(pin) : QString();
  view.preview = messagePreviewText(pin, plaintext ? plaintext(pin) : std::nullopt, 120);
  return view;
}

RetentionBannerView retentionBannerView(const std::optional<MessageRetention>& retention, bool onHold) {
  if (onHold) return {RetentionBannerView::Kind::hold, {}};
  if (retention && retention->source == u"room")
    return {RetentionBannerView::Kind::period, retentionPeriodText(retention->effectiveDays)};
  return {};
}

}  // namespace tarn::chat

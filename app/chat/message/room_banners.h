#pragma once
// What the bars at the top of a room show: the pinned message bar (one pin at a time, a tap
// walks through them) and the retention banner (legal hold, or the room's own period).
// Pure functions.

#include "app/chat/message/message_text.h"
#include "app/chat/model/chat_message.h"
#include "app/chat/model/chat_settings.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tarn::chat {

struct PinnedBarView {
  bool shown = false;
  int index = 0;  // of the shown pin, 0-based
  int count = 0;
  QString labelKey;  // "app.msg3a.pinned_one", or "app.msg3a.pinned_of" with {index} = index + 1 and {count}
  QString messageId;
  QString sender;   // the name given for the pin's sender ("" for none)
  QString preview;  // at most 120 characters; empty for a deleted message
  bool operator==(const PinnedBarView&) const = default;
};
// `currentIndex` may exceed the list (and be negative): the pin shown is the one at index
// currentIndex modulo the number of pins.
PinnedBarView pinnedBarView(const QList<ChatMessage>& pins, qint64 currentIndex,
                            const std::function<QString(const ChatMessage&)>& senderName,
                            const std::function<std::optional<QString>(const ChatMessage&)>& plaintext = {});

struct RetentionBannerView {
  enum class Kind { none, hold, period };
  Kind kind = Kind::none;
  PeriodText period;  // for Kind::period
  bool operator==(const RetentionBannerView&) const = default;
};
// A hold wins; a period only when the room set its own (source "room").
RetentionBannerView retentionBannerView(const std::optional<MessageRetention>& retention, bool onHold);

}  // namespace tarn::chat

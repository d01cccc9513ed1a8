#pragma once
// The rules of the team-inbox composer: the channel's text limit and counter, slash shortcuts
// for saved replies, the contact and agent placeholders, and the plan for a media file.
// Lengths count Unicode code points. Pure functions. Threading: any.

#include "app/inbox/team/inbox_records.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::inbox {

inline constexpr qsizetype kMediaMaxBytes = 16777216;
inline constexpr qsizetype kCaptionMax = 4096;

// 65,536 on WhatsApp, else 4,096.
qsizetype channelLimit(const QString& channelKind);

// The counter line under the field: {key, args} or none.
struct CounterText {
  QString key;
  qsizetype count = 0;
  qsizetype max = 0;
};
std::optional<CounterText> counterText(const QString& channelKind, qsizetype length);

// The lower-cased query of a text that is wholly "/" and [a-z0-9_-]* (any case); none otherwise.
std::optional<QString> slashQueryOf(const QString& text);
// Quick replies whose shortcut begins with the query, shortest shortcut first, then in text
// order; at most 6.
QList<QuickReply> slashSuggestions(const QList<QuickReply>& saved, const QString& query);
// The reply a slash command picks: the exact shortcut, else the first suggestion; none when
// the text is no slash command or nothing matches.
std::optional<QuickReply> resolveSlash(const QList<QuickReply>& saved, const QString& text);
// {{contact}} and {{agent}} (blanks inside allowed, letter case counts) filled.
QString fillPlaceholders(const QString& body, const QString& agent, const QString& contact);
// Distinct {{…}} left in the text, in order of first appearance.
QStringList unfilledPlaceholders(const QString& text);
// What the composer holds after a saved reply is applied to `current`.
QString appliedReplyText(const QString& current, const QString& filled);

// "photo", "video", "audio" or "document" by the file name's extension.
QString mediaKindOfFileName(const QString& name);
enum class InboxMediaPlan { file, link, refuse };
InboxMediaPlan mediaPlan(const std::optional<InboxMediaCapabilities>& caps, const QString& kind);
bool canAttachMedia(const std::optional<InboxMediaCapabilities>& caps);

// The media kind of a message's attachment as the list shows it.
enum class MessageMedia { none, image, video, audio, document };
MessageMedia messageMediaOf(const std::optional<InboxAttachment>& a);
// The MIME type a voice clip plays with.
QString audioMimeTypeOf(const InboxAttachment& a);
// The delivery tick of an outgoing message's status: "pending", "sent", "delivered", "read",
// "failed", or "" for no tick.
QString deliveryOf(const QString& status);

}  // namespace tarn::inbox

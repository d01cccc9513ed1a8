#pragma once
// Rules of the room's collaboration sheets: the send-later presets and the morning times they
// use, the poll form's check, and the text key of a failed collaboration action.

#include "app/chat/model/chat_error.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::chat {

inline constexpr int kMaxPollOptions = 10;
inline constexpr int kSchedulePickDays = 365;

// The next calendar day at 09:00, local time.
QDateTime tomorrowMorning(const QDateTime& now);
// The coming Monday at 09:00 (a week on when today is Monday), local time.
QDateTime nextMondayMorning(const QDateTime& now);

struct LaterPreset {
  QString key;     // its label's text key
  QString rowKey;  // "chat-later-" + the key after its last dot
  QDateTime at;
  bool operator==(const LaterPreset&) const = default;
};
// In one hour, tomorrow morning, next Monday morning.
QList<LaterPreset> sendLaterPresets(const QDateTime& now);

// The poll form's answer: the question and the options trimmed, blank options dropped. Its
// problem is a text key ("" when it can be sent): a question, 2 to 10 options, none twice.
struct PollDraft {
  QString question;
  QStringList options;
  QString problemKey;
};
PollDraft pollDraftOf(const QString& question, const QStringList& options);

// The toast of a failed collaboration action: its code's own text, else by its kind.
QString chatActionErrorKey(const ChatError& error);

}  // namespace tarn::chat

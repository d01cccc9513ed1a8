#pragma once
// Rules of the room's collaboration sheets: the send-later presets and the morning times they
// use, the poll form's check, and the text key of a failed collaboration action.

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_message.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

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

inline constexpr int kMaxSelected = 20;

// Messages that can be picked into a selection: not deleted, no poll, call or live location.
bool isSelectableMessage(const ChatMessage& message);
// A tap on a message in selection mode: the ids after it, or the toast that refused it.
struct SelectionStep {
  QStringList ids;
  QString toastKey;
};
SelectionStep toggledSelection(const QStringList& ids, const ChatMessage& message);
// The text a copy of these messages gives (in their order): texts only (an encrypted one's
// known plaintext), blank lines between them; "" when there is nothing to copy.
QString copyTextOf(const QList<ChatMessage>& messages,
                   const std::function<std::optional<QString>(const QString&)>& plaintext);

// The selection bar's buttons, in order, as they show for the selected messages (seq order).
struct SelectionButton {
  QString id;  // control "chat-select-" + id
  QString labelKey;
  bool enabled = true;
  bool operator==(const SelectionButton&) const = default;
};
struct SelectionInputs {
  QList<ChatMessage> selected;
  QString myUserId;
  QDateTime now;
  int deleteWindowHours = 48;
  bool mayPost = true;
  bool hold = false;  // the room is under legal hold
  bool detailKnown = false;
  bool mayPin = false;            // a direct room, or one the user manages
  bool pinned = false;            // the single message is pinned
  QStringList favouriteStickers;  // the keys of the user's favourite stickers
  std::function<std::optional<QString>(const QString&)> plaintext;
};
QList<SelectionButton> selectionButtons(const SelectionInputs& in);
// A sent message the user may still edit: own, a plain text, less than 15 minutes old.
bool editMessageAllowed(const ChatMessage& message, const QString& myUserId, const QDateTime& now);

}  // namespace tarn::chat

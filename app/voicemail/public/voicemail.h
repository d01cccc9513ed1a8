#pragma once
// The user's voicemail as the calls list shows it: the mailboxes (GET /api/v1/voicemail/mailboxes),
// the messages of the user's own mailboxes (GET .../mailboxes/{id}/messages), moving a message to
// a folder (PATCH .../messages/{id}), deleting it, its audio, and its transcript (404: none yet). The caller's
// name and the menu of a message follow the history rows' rules.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/http/cursor_page.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarn::voicemail {

struct VoicemailMessage {
  QString id;
  std::optional<QString> callId;
  QString callerName;    // "" when the server sent none
  QString callerNumber;  // "" when the server sent none
  qint64 durationMs = 0;
  QString folder;  // "new", "old" or "saved"
  QDateTime receivedAt;
  bool urgent = false;
  bool operator==(const VoicemailMessage&) const = default;
  // Required: id, folder, received_at; a value of the wrong kind under any key throws DecodeError.
  static VoicemailMessage fromJson(const QJsonObject& o);
};

struct VoicemailBox {
  QString id;
  bool shared = false;
  QString ownerUserId;             // "" when the server sent none
  std::optional<int> newMessages;  // none when the server sent none
  bool enabled = true;             // true when the server sent none
  bool operator==(const VoicemailBox&) const = default;
};

struct VoicemailTranscript {
  QString status;  // "done" when ready
  QStringList texts;
  bool operator==(const VoicemailTranscript&) const = default;
};

class VoicemailApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QList<VoicemailBox>> listMailboxes() const;
  QCoro::Task<QList<VoicemailMessage>> listMessages(QString mailboxId) const;
  // One page of 50 of a mailbox's messages, of one folder when given.
  QCoro::Task<core::CursorPage<VoicemailMessage>> listMessagePage(QString mailboxId, std::optional<QString> folder,
                                                                  std::optional<QString> cursor) const;
  QCoro::Task<VoicemailMessage> moveToFolder(QString messageId, QString folder) const;
  QCoro::Task<void> deleteMessage(QString messageId) const;
  // The message's recorded audio as the server stored it (GET .../messages/{id}/audio).
  QCoro::Task<QByteArray> getAudio(QString messageId) const;
  // None while the server has no transcript (404).
  QCoro::Task<std::optional<VoicemailTranscript>> fetchTranscript(QString messageId) const;
};

// A transcript's texts as one short line for a message's row: trimmed, blanks dropped, joined
// and every run of white space one space; at most 70 characters, else cut (at the last space
// when it lies beyond the 35th character) with "…". None when nothing is left.
std::optional<QString> voicemailSnippet(const QStringList& texts);

// The voicemail tab's read. The own mailbox is the first one that is not shared and that the
// user owns; the first page (50) of each of its folders "new", "old" and "saved" is read at
// once, and the messages follow in that folder order. The new count is the mailbox's own, else
// the size of the "new" page. No own mailbox: nothing and 0. Failures are thrown.
struct OwnVoicemail {
  std::optional<QString> mailboxId;
  QList<VoicemailMessage> messages;
  int newCount = 0;
};
QCoro::Task<OwnVoicemail> fetchOwnVoicemail(std::shared_ptr<core::ApiClient> api, QString userId);

// The new messages of the account's enabled mailboxes that are not shared, as the server lists
// them: at most four pages of 50 per mailbox, so a count is bounded and cheap for an account on
// standby. Failures are thrown.
inline constexpr int kNewVoicemailPagesPerBox = 4;
QCoro::Task<int> countNewVoicemails(std::shared_ptr<core::ApiClient> api);

// The server's caller name; else the colleague of the extension; else the looked-up name; else
// the formatted number; "unknown" without a number.
using NameLookup = std::function<QString(const QString&)>;
QString voicemailCallerName(const VoicemailMessage& m, const NameLookup& colleagueOf, const QString& unknown,
                            const NameLookup& names = {});

struct VoicemailChoice {
  QString value;
  QString labelKey;
  bool destructive = false;
  QString key;  // "" when none
  bool operator==(const VoicemailChoice&) const = default;
};
QList<VoicemailChoice> voicemailMenuChoices(const VoicemailMessage& m);

}  // namespace tarn::voicemail

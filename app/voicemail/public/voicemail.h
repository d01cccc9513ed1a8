#pragma once
// The user's voicemail as the calls list shows it: the mailboxes (GET /api/v1/voicemail/mailboxes),
// the messages of the user's own mailboxes (GET .../mailboxes/{id}/messages), moving a message to
// a folder (PATCH .../messages/{id}), deleting it, its audio, and its transcript (404: none yet). The caller's
// name and the menu of a message follow the history rows' rules.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace tarn::voicemail {

// Records of the server's voicemail. A reply that lacks a required key or holds a value of the
// wrong kind throws DecodeError; numbers are whole (a real is cut toward zero); toJson writes
// every key, null for an absent optional one.
struct VoicemailMessage {
  QString id;
  std::optional<QString> callId;
  std::optional<QString> callerExtensionId;
  QString callerName;    // "" when the server sent none
  QString callerNumber;  // "" when the server sent none
  std::optional<QDateTime> claimedAt;
  std::optional<QString> claimedByUserId;
  qint64 durationMs = 0;
  std::optional<QString> emailErrorCode;
  QString emailState;
  QString folder;  // "new", "old" or "saved"
  std::optional<QDateTime> listenedAt;
  QString mailboxId;
  QDateTime receivedAt;
  qint64 sizeBytes = 0;
  std::optional<QString> transcript;
  std::optional<QString> transcriptStatus;
  bool urgent = false;
  qint64 version = 0;
  bool operator==(const VoicemailMessage&) const = default;
  static VoicemailMessage fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  // A copy claimed by the user (an earlier claim time is kept, else `now`), or unclaimed.
  VoicemailMessage withClaim(const std::optional<QString>& userId, const QDateTime& now) const;
};

struct VoicemailBox {
  QString id;
  QDateTime createdAt;
  QString emailMode;
  bool enabled = true;
  QString extensionId;
  QString extensionNumber;
  bool locked = false;
  qint64 maxMessages = 0;
  std::optional<QString> myRole;
  std::optional<int> newMessages;  // none when the server sent none
  std::optional<QString> notifyEmail;
  std::optional<int> oldMessages;
  QString ownerUserId;  // "" when the server sent none
  bool pinMustChange = false;
  bool pinSet = false;
  qint64 retentionDays = 0;
  bool shared = false;
  QDateTime updatedAt;
  qint64 version = 0;
  bool operator==(const VoicemailBox&) const = default;
  static VoicemailBox fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
  // Not shared and owned by the user.
  bool isPersonalOf(const QString& userId) const { return !shared && !ownerUserId.isEmpty() && ownerUserId == userId; }
};

// One member of a shared mailbox (every key required).
struct MailboxMember {
  QDateTime addedAt;
  QString displayName;
  QString email;
  bool notify = false;
  QString role;
  QString userId;
  bool operator==(const MailboxMember&) const = default;
  static MailboxMember fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
};

// One recorded greeting of a mailbox (every key required).
struct Greeting {
  qint64 durationMs = 0;
  QString kind;
  qint64 sizeBytes = 0;
  QDateTime updatedAt;
  bool operator==(const Greeting&) const = default;
  static Greeting fromJson(const QJsonObject& o);
  QJsonObject toJson() const;
};

// The PIN call's body; its text form never shows a PIN.
struct PinChangeRequest {
  std::optional<QString> currentPin;  // null when the mailbox has none
  QString newPin;
  QJsonObject toJson() const;
  QString toString() const;
};

// The mailbox change: all five keys are written, null included.
struct MailboxPatch {
  QString emailMode;
  std::optional<bool> enabled;
  std::optional<qint64> maxMessages;
  std::optional<QString> notifyEmail;
  std::optional<qint64> retentionDays;
  QJsonObject toJson() const;
};

// The creation of the user's own mailbox: all seven keys are written, null included.
struct MailboxCreateRequest {
  QString extensionId;
  QJsonObject toJson() const;
};

struct VoicemailTranscript {
  QString status;  // "done" when ready
  QStringList texts;
  bool operator==(const VoicemailTranscript&) const = default;
};

// The largest voicemail or greeting audio taken from the server; a longer reply fails.
inline constexpr qint64 kVoicemailAudioMaxBytes = 16 * 1024 * 1024;

class VoicemailApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  // The first page of 200 mailboxes.
  QCoro::Task<QList<VoicemailBox>> listMailboxes() const;
  QCoro::Task<core::CursorPage<VoicemailBox>> listMailboxPage(std::optional<QString> cursor) const;
  QCoro::Task<core::CursorPage<VoicemailBox>> listShared(std::optional<QString> cursor) const;
  QCoro::Task<VoicemailMessage> claim(QString messageId) const;
  QCoro::Task<VoicemailMessage> release(QString messageId) const;
  QCoro::Task<VoicemailBox> getMailbox(QString mailboxId) const;
  // PATCH with If-Match = versionTag(version).
  QCoro::Task<VoicemailBox> patchMailbox(QString mailboxId, MailboxPatch patch, qint64 version) const;
  QCoro::Task<void> setPin(QString mailboxId, PinChangeRequest request) const;
  QCoro::Task<VoicemailBox> createMailbox(MailboxCreateRequest request) const;
  QCoro::Task<core::CursorPage<MailboxMember>> listMembers(QString mailboxId, std::optional<QString> cursor) const;
  QCoro::Task<QList<Greeting>> listGreetings(QString mailboxId) const;
  QCoro::Task<QByteArray> getGreeting(QString mailboxId, QString kind) const;
  QCoro::Task<Greeting> putGreeting(QString mailboxId, QString kind, QByteArray wav) const;
  QCoro::Task<void> deleteGreeting(QString mailboxId, QString kind) const;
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

// What a failed mailbox call throws: the server's code, 412 (stale) and 403 (forbidden). A call
// that got no answer gives none, false, false.
struct MailboxError : std::exception {
  std::optional<QString> code;
  bool stale = false;
  bool forbidden = false;
  static MailboxError from(const platform::HttpException& failure);
  const char* what() const noexcept override { return "MailboxError"; }
};
// Awaits a mailbox call; the HTTP client's failures become MailboxError, others pass unchanged.
template <typename T>
QCoro::Task<T> runMailboxCall(std::function<QCoro::Task<T>()> action) {
  return core::detail::mapHttpFailures<T>(std::move(action), &MailboxError::from);
}
// Creates the signed-in user's own mailbox, enabled, on the extension of the user's SIP profile.
// The HTTP client's failures become MailboxError; a reply that is not a mailbox throws as its
// reading does.
QCoro::Task<VoicemailBox> createOwnMailbox(std::shared_ptr<core::ApiClient> api);
// The text key (under "app.") of a failed creation.
QString mailboxSetupErrorKey(const std::exception_ptr& failure);
// The settings page of a mailbox.
QString mailboxSettingsLocation(const QString& mailboxId);

// Text keys (under "app.") of a failed PIN change and of a failed e-mail delivery change.
QString pinErrorText(const std::exception_ptr& failure);
QString settingsErrorText(const std::exception_ptr& failure);

// Every mailbox, page after page until a page has no next cursor (at most kMailboxPagesMax).
inline constexpr int kMailboxPagesMax = 100;
QCoro::Task<QList<VoicemailBox>> fetchMailboxes(std::shared_ptr<core::ApiClient> api);
// The shared mailboxes: at most 20 pages, ending early at an absent or empty cursor.
QCoro::Task<QList<VoicemailBox>> fetchSharedMailboxes(std::shared_ptr<core::ApiClient> api);
// Every member of a mailbox: pages of 200, at most 20, ending at an absent or empty cursor.
QCoro::Task<QList<MailboxMember>> fetchMailboxMembers(std::shared_ptr<core::ApiClient> api, QString mailboxId);
// The mailboxes a user opens: their own personal ones, then the shared ones, each sorted by
// extension number as text (100 before 99).
QList<VoicemailBox> listedMailboxes(const QList<VoicemailBox>& all, const QList<VoicemailBox>& shared,
                                    const QString& userId);
// The same read from the server; a refused shared list (ApiFailure) leaves the personal ones.
QCoro::Task<QList<VoicemailBox>> loadListedMailboxes(std::shared_ptr<core::ApiClient> api, QString userId);

// A file fit for a greeting upload: 45 bytes to 5 MiB, "RIFF" at 0 and "WAVE" at 8.
bool isGreetingWav(const QByteArray& bytes);
// The last path piece with control and reserved characters replaced, trimmed, at most 120
// characters (an extension of up to 10 kept); "file" when nothing is left.
QString safeFileName(const QString& name);
// "voicemail-<number>-<yyyyMMdd>-<HHmm>.<extension>" in UTC; "unknown" without a number.
QString voicemailExportName(const VoicemailMessage& m, const QString& extension = QStringLiteral("wav"));

struct TranscriptSegment {
  qint64 channel = 0;
  qint64 endMs = 0;
  QString speaker;  // "caller", "callee" or a speaker the server did not place
  qint64 startMs = 0;
  QString text;
  bool operator==(const TranscriptSegment&) const = default;
};
struct ActionItem {
  QString text;
  std::optional<QString> owner;
  bool operator==(const ActionItem&) const = default;
};
// A server transcript of a voicemail message, a call or a recording.
struct TranscriptRecord {
  QList<ActionItem> actionItems;
  std::optional<QString> callId;
  QString id;
  QList<TranscriptSegment> segments;
  QString source;
  QString status;  // "done", "failed", "skipped"; anything else is still running
  std::optional<QString> summary;
  QString summaryStatus;
  QString text;
  QDateTime updatedAt;
  bool operator==(const TranscriptRecord&) const = default;
  static TranscriptRecord fromJson(const QJsonObject& o);
};
// A message's transcript; none after a 404. Transport failures are ApiFailure.
QCoro::Task<std::optional<TranscriptRecord>> fetchVoicemailTranscript(std::shared_ptr<core::ApiClient> api,
                                                                      QString messageId);
// The transcript sheet's lines, top to bottom, as {key, text, heading} maps (key: the line's
// control key): the title, then the summary and action items, the words, or the state line.
using TextLookup = std::function<QString(const QString& key, const QVariantMap& args)>;
// The sheet's title and lines; with segments, also the text handed to on-device AI ("panelText":
// one "speaker: text" line per segment), whether it may offer a summary, and the language tag.
QVariantMap transcriptSheet(const std::optional<TranscriptRecord>& record, const TextLookup& text,
                            const QString& language);
// The signed-in user's id (GET /api/v1/me).
QCoro::Task<QString> currentUserId(std::shared_ptr<core::ApiClient> api);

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

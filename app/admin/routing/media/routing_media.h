#pragma once
// The console's media browser over the voicemail and recordings REST groups:
//   fetchMailboxes   every mailbox (pages of 200, at most 5), by number as text
//   fetchVoicemails  a page of 50 of one mailbox's messages, of one folder when given
//   fetchRecordings  a page of 50 recordings, newest first, started at or after a time
//   voicemailAudio   a message's raw audio bytes
//   recordingAudio   a recording's bytes through its short-lived link: a relative link is joined
//                    to the server, the token goes only to the account's own origin, another
//                    host must be https unless it is loopback
// Every call runs inside guardAdminCall: callers see ApiError only.
// Threading: event loop only.

#include "app/core/http/api_client.h"
#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::voicemail {
struct VoicemailBox;
struct VoicemailMessage;
struct CallRecording;
}  // namespace tarn::voicemail

namespace tarn::admin {

inline constexpr int kMailboxPageCap = 5;

struct AdminMailboxRow {
  QString id;
  QString number;
  bool shared = false;
  std::optional<int> newCount;
  std::optional<int> oldCount;
  bool locked = false;
  bool operator==(const AdminMailboxRow&) const = default;
};
AdminMailboxRow adminMailboxRowOf(const voicemail::VoicemailBox& box);

struct AdminVoicemailRow {
  QString id;
  QDateTime receivedAt;
  QString folder;
  qint64 durationMs = 0;
  QString callerName;
  QString callerNumber;
  bool urgent = false;
  std::optional<QString> transcript;
  bool operator==(const AdminVoicemailRow&) const = default;
};
AdminVoicemailRow adminVoicemailRowOf(const voicemail::VoicemailMessage& message);

struct AdminRecordingRow {
  QString id;
  QString callId;
  QDateTime startedAt;
  QString status;
  QString direction;
  std::optional<qint64> durationMs;
  QStringList parties;
  bool legalHold = false;
  bool operator==(const AdminRecordingRow&) const = default;
};
AdminRecordingRow adminRecordingRowOf(const voicemail::CallRecording& recording);

template <typename Row>
struct AdminMediaPage {
  QList<Row> rows;
  std::optional<QString> nextCursor;
};
using AdminVoicemailPage = AdminMediaPage<AdminVoicemailRow>;
using AdminRecordingPage = AdminMediaPage<AdminRecordingRow>;

// "name (number)", the name alone, the number alone, or "" when both are empty.
QString voicemailCallerTitle(const AdminVoicemailRow& row);
// "m:ss" of a length, rounded to whole seconds.
QString roundedMinutesAndSeconds(qint64 ms);
// yyyyMMdd-HHmm in local time.
QString compactStamp(const QDateTime& t);
// "voicemail-<digits and +, or unknown>-<stamp>.wav".
QString voicemailFileName(const AdminVoicemailRow& row);
// "recording-<stamp>-<the id's first 8 characters>.wav".
QString recordingFileName(const AdminRecordingRow& row);

QCoro::Task<QList<AdminMailboxRow>> fetchMailboxes(std::shared_ptr<core::ApiClient> api);
QCoro::Task<AdminVoicemailPage> fetchVoicemails(std::shared_ptr<core::ApiClient> api, QString mailboxId,
                                                std::optional<QString> folder, std::optional<QString> cursor);
QCoro::Task<AdminRecordingPage> fetchRecordings(std::shared_ptr<core::ApiClient> api, QDateTime start,
                                                std::optional<QString> cursor);
QCoro::Task<QByteArray> voicemailAudio(std::shared_ptr<core::ApiClient> api, QString messageId);
QCoro::Task<QByteArray> loadRecordingAudio(std::shared_ptr<core::ApiClient> api, QString recordingId);

}  // namespace tarn::admin

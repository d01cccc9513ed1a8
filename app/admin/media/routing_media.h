#pragma once
// The console's media browser: its rows built from the voicemail and recordings records, their
// texts and the file names they are saved under. AdminMediaRepository
// (app/admin/media/admin_media_repository.h) reads them from the server.

#include "app/types/enums/service_admin_enums.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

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

}  // namespace tarn::admin

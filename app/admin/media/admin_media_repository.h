#pragma once
// AdminMediaRepository: the one object through which the console's media browser and messaging
// tab read the server. It holds the account's ApiClient (which carries the HTTP client and the
// server's base URL); adminMediaRepositoryProvider rebuilds it with that client.
//   fetchMailboxes   every mailbox (pages of 200, at most 5), by number as text
//   fetchVoicemails  a page of 50 of one mailbox's messages, of one folder when given
//   fetchRecordings  a page of 50 recordings, newest first, started at or after a time
//   voicemailAudio   a message's raw audio bytes
//   recordingAudio   a recording's bytes through its short-lived link: a relative link is joined
//                    to the server, the token goes only to the account's own origin, another
//                    host must be https unless it is loopback
//   fetchSmsNumbers  every SMS number (pages of 200, at most 5), in server order
//   fetchSmsUsage    the usage report of the server's default period
//   fetchSmsCaps     the message caps, in server order
//   fetchEsimOrders  both eSIM order lists (pages of 200, at most 20 each), newest first; fails
//                    only when both fail (with the IMS list's error)
// The SMS and recording loaders that other screens name loadSmsNumbers, loadSmsUsageReport and
// loadRecordingAudio are these operations; there is no second copy.
// Every operation runs inside guardAdminCall: callers see ApiError only. A repository without a
// client fails every call as unreachable.
// Threading: event loop only.

#include "app/admin/media/admin_messaging_records.h"
#include "app/admin/media/routing_media.h"
#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::admin {

class AdminMediaRepository {
 public:
  explicit AdminMediaRepository(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}

  QCoro::Task<QList<AdminMailboxRow>> fetchMailboxes() const;
  QCoro::Task<AdminVoicemailPage> fetchVoicemails(QString mailboxId, std::optional<QString> folder,
                                                  std::optional<QString> cursor) const;
  QCoro::Task<AdminRecordingPage> fetchRecordings(QDateTime start, std::optional<QString> cursor) const;
  QCoro::Task<QByteArray> voicemailAudio(QString messageId) const;
  QCoro::Task<QByteArray> recordingAudio(QString recordingId) const;

  QCoro::Task<QList<SmsNumberRow>> fetchSmsNumbers() const;
  QCoro::Task<SmsUsageView> fetchSmsUsage() const;
  QCoro::Task<QList<SmsCapRow>> fetchSmsCaps() const;
  QCoro::Task<QList<EsimOrderRow>> fetchEsimOrders() const;

 private:
  std::shared_ptr<core::ApiClient> api_;
};

extern const platform::Provider<std::shared_ptr<AdminMediaRepository>> adminMediaRepositoryProvider;

}  // namespace tarn::admin

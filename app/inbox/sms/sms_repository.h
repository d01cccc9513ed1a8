#pragma once
// SmsApi: the REST group of /api/v1/sms/ (ids go into paths as single encoded segments; query
// entries without a value are left out; every reply must carry a body). SmsRepository: what the
// SMS screens call. Reads fail as ApiFailure with only `forbidden` (403) set; send and upload
// fail as SmsError (status first, then the reply's "VELK-SMS-*" code); a reply that does not
// decode passes as its DecodeError. SmsSendKeySource keeps one Idempotency-Key while the same
// sender, recipient and text are sent again. Threading: event loop only.

#include "app/inbox/sms/sms_records.h"

#include "app/core/http/api_client.h"
#include "app/platform/state/provider.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::inbox {

inline constexpr int kSmsPage = 50;
inline const QString kSmsOpenFilter = QStringLiteral("status:eq:open");

class SmsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<SmsConversationPage> listConversations(std::optional<QString> cursor, std::optional<QString> sort,
                                                     std::optional<QString> filter, int limit) const;
  QCoro::Task<SmsConversation> getConversation(QString id) const;
  QCoro::Task<SmsMessagePage> listMessages(QString id, std::optional<QString> cursor, int limit) const;
  QCoro::Task<SmsConversation> markRead(QString id) const;
  QCoro::Task<SmsNumberPage> listNumbers(std::optional<QString> cursor, int limit) const;
  QCoro::Task<SmsMediaList> listMedia(QString messageId) const;
  QCoro::Task<QByteArray> fetchMedia(QString mediaId) const;
  // The raw replies of the writes; the repository reads and maps them.
  QCoro::Task<platform::Response> sendMode(QString from) const;
  QCoro::Task<platform::Response> sendMessage(SmsSendRequest request, QString idempotencyKey) const;
  QCoro::Task<platform::Response> uploadMedia(QByteArray bytes) const;
};

class SmsRepository {
 public:
  explicit SmsRepository(std::shared_ptr<core::ApiClient> api);

  // Only open threads: filter "status:eq:open", limit 50, no sort.
  QCoro::Task<SmsConversationPage> listConversations(std::optional<QString> cursor = std::nullopt) const;
  QCoro::Task<SmsConversation> getConversation(QString id) const;
  QCoro::Task<SmsMessagePage> listMessages(QString id, std::optional<QString> cursor = std::nullopt,
                                           int limit = kSmsPage) const;
  QCoro::Task<SmsConversation> markRead(QString id) const;
  QCoro::Task<QList<SmsNumber>> listNumbers() const;  // the first page only
  QCoro::Task<QList<SmsMediaPart>> listMedia(QString messageId) const;
  QCoro::Task<QByteArray> fetchMedia(QString mediaId) const;
  // The days a media link stays valid when the line sends media as links; none otherwise.
  QCoro::Task<std::optional<int>> sendMode(QString from) const;
  QCoro::Task<SmsMessage> send(QString to, QString body, QString from, QString idempotencyKey,
                               QStringList mediaUrls = {}) const;
  // The URL the server keeps the bytes under (for media_urls of a send).
  QCoro::Task<QString> uploadMedia(QByteArray bytes) const;

  const std::shared_ptr<core::ApiClient>& api() const { return api_; }

 private:
  SmsApi& group() const { return api_->group<SmsApi>(); }
  std::shared_ptr<core::ApiClient> api_;
};

// The Idempotency-Key of one screen's sends: kept while sender, recipient and text stay the same,
// new (16 random bytes from OpenSSL, as lower-case hex) after reset or another text.
class SmsSendKeySource {
 public:
  QString keyFor(const QString& from, const QString& to, const QString& text);
  void reset();

 private:
  std::optional<QString> lastText_;
  std::optional<QString> lastKey_;
};

extern const platform::Provider<std::shared_ptr<SmsRepository>> smsRepositoryProvider;
// Whether the SMS lists are active: a user session that is not device-only.
extern const platform::Provider<bool> smsActiveProvider;
// The enabled company lines, in the server's order; none on any failure or when not active.
extern const platform::FutureProvider<std::optional<QList<SmsNumber>>> smsLinesProvider;
// True only when smsLinesProvider has loaded a non-empty list.
extern const platform::Provider<bool> smsAvailableProvider;

}  // namespace tarn::inbox

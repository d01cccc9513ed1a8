#pragma once
// Keyed fingerprints of the address book's numbers for the assistant's "known contact" rule:
// each number's caller forms (international digits) as HMAC-SHA-256 with a per-user key from the
// server. The server holds that key, so it can match any number it is given against the set:
// the fingerprints hide the numbers in transit and at rest, they do not make them anonymous to
// the server. The key lives only in memory for one upload and is never logged (its text form is
// "<redacted>"). Threading: event loop only.

#include "app/core/records/record.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/text_form.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::platform {
struct DeviceCard;
}

namespace tarn::ai {

class AssistantRepository;

#define TARN_ASSISTANT_HMAC_KEY(F)   \
  F(QString, algorithm, "algorithm") \
  F(QString, input, "input")         \
  F(types::SecretText, key, "key")   \
  F(qint64, maxContacts, "max_contacts")
struct AssistantHmacKey {
  TARN_RECORD(AssistantHmacKey, TARN_ASSISTANT_HMAC_KEY)
  TARN_RECORD_JSON(AssistantHmacKey)
};

struct ContactFingerprint {
  QString fingerprint;  // 64 lower-case hexadecimal characters
  QString label;
  QJsonObject toJson() const;
  bool operator==(const ContactFingerprint&) const = default;
};

using LabelCounts = QMap<QString, qint64>;
struct AssistantContactsSummary {
  qint64 count = 0;
  LabelCounts labels;
  std::optional<QDateTime> updatedAt;
  static AssistantContactsSummary fromJson(const QJsonObject& o);
};

enum class AssistantContactsOutcome { done, denied, unsupported, failed };

// The current region code of an outdated one ("DD" gives "DE"); others unchanged.
QString currentRegionCode(const QString& region);
// The country calling code of one of the 17 regions the assistant knows; none otherwise.
std::optional<QString> callingCodeOfRegion(const std::optional<QString>& region);
// The regions of that table, for checks against a full numbering plan.
QStringList callingCodeRegions();
// The forms a number may arrive in as a caller's digits, in order, each once.
QStringList contactNumberVariants(const QString& number, const std::optional<QString>& callingCode);
// HMAC-SHA-256 of the text's UTF-8 bytes under the key's UTF-8 bytes, as lower-case hex.
QString contactFingerprint(const QString& key, const QString& form);
// Every entry's first two numbers, each form once, at most `maximum` distinct fingerprints.
QList<ContactFingerprint> buildContactFingerprints(const QList<platform::DeviceCard>& entries,
                                                   const std::optional<QString>& callingCode,
                                                   const types::SecretText& key, qint64 maximum);

// The upload, removal and count of the fingerprint set. The address book is read through
// `readBook`, which throws platform::AddressBookUnavailable when the computer has none.
class AssistantContactsService {
 public:
  using ReadBook = std::function<QCoro::Task<QList<platform::DeviceCard>>()>;
  AssistantContactsService(std::shared_ptr<AssistantRepository> repo, ReadBook readBook, std::optional<QString> region);
  struct Uploaded {
    AssistantContactsOutcome outcome = AssistantContactsOutcome::failed;
    qint64 count = 0;
  };
  QCoro::Task<Uploaded> upload() const;
  QCoro::Task<bool> remove() const;
  QCoro::Task<std::optional<qint64>> count() const;
  // The computer's own books (Evolution Data Server) and the locale's region.
  static ReadBook deviceBook();
  static std::optional<QString> localeRegion();

 private:
  std::shared_ptr<AssistantRepository> repo_;
  ReadBook readBook_;
  std::optional<QString> region_;
};

// The account's service over its repository, the computer's books and the locale's region.
extern const platform::Provider<std::shared_ptr<AssistantContactsService>> assistantContactsServiceProvider;

}  // namespace tarn::ai

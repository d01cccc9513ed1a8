/*
 * Turns the phone numbers of the device's address book into HMAC-SHA-256 fingerprints and keeps
 * the account's set of them through its repository. An upload runs in a fixed order: read the
 * book, fetch the key and its limit, turn the region into a calling code, expand numbers into
 * digit forms, hash the forms, send the list. The free functions hold no state beyond constant
 * tables, so one input gives one result. The service reports its failures as values: an outcome,
 * false or an empty optional.
 */
#include "app/ai/assistant/assistant_contacts.h"

#include "app/ai/assistant/assistant_api.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"
#include "app/platform/addressbook/device_address_book.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QSet>

namespace tarn::ai {

TARN_RECORD_DEFINE(AssistantHmacKey)

QJsonObject ContactFingerprint::toJson() const { return {{"fingerprint", fingerprint}, {"label", label}}; }

// Strict decoding: "count" and "labels" must be present and of the right kind, while "updated_at"
// may be absent or null. Any violation throws core::DecodeError, so a caller never gets a
// half-filled summary.
AssistantContactsSummary AssistantContactsSummary::fromJson(const QJsonObject& o) {
  auto wrong = [](const char* key) {
    throw core::DecodeError(QStringLiteral("AssistantContactsSummary: \"%1\" is missing or of another kind")
                                .arg(QLatin1String(key))
                                .toStdString());
  };
  // A missing key reads as an undefined value, which is not a double either, so absence and a
  // wrong kind end in the same error.
  if (!o.value(QStringLiteral("count")).isDouble()) wrong("count");
  if (!o.value(QStringLiteral("labels")).isObject()) wrong("labels");
  AssistantContactsSummary s;
  // JSON numbers arrive as doubles; the cast cuts a fraction, so 3.7 becomes 3.
  s.count = qint64(o.value(QStringLiteral("count")).toDouble());
  const QJsonObject labels = o.value(QStringLiteral("labels")).toObject();
  for (auto it = labels.begin(); it != labels.end(); ++it) {
    // One label with a non-numeric count rejects the whole summary.
    if (!it.value().isDouble()) wrong("labels");
    s.labels.insert(it.key(), qint64(it.value().toDouble()));
  }
  const QJsonValue at = o.value(QStringLiteral("updated_at"));
  if (at.isString()) {
    // Text that does not parse as an ISO date is an error, not an absent date; only an undefined
    // or null value leaves updatedAt empty.
    const QDateTime t = QDateTime::fromString(at.toString(), Qt::ISODateWithMs);
    if (!t.isValid()) wrong("updated_at");
    s.updatedAt = t;
  } else if (!at.isUndefined() && !at.isNull()) {
    wrong("updated_at");
  }
  return s;
}

// The lookup is case-sensitive: "DD" gives "DE" but "dd" comes back as "dd", so upload()
// upper-cases the region first.
QString currentRegionCode(const QString& region) {
  static const QHash<QString, QString> aliases{{"BU", "MM"}, {"DD", "DE"}, {"FX", "FR"},
                                               {"TP", "TL"}, {"YD", "YE"}, {"ZR", "CD"}};
  return aliases.value(region, region);
}

namespace {
// A list keeps the written order, which callingCodeRegions() returns. Regions may share a code, as
// US and CA share "1", so the table is searched by region and never by code.
const QList<std::pair<QString, QString>>& callingCodes() {
  static const QList<std::pair<QString, QString>> table{
      {"MX", "52"}, {"US", "1"},   {"CA", "1"},  {"BR", "55"}, {"AR", "54"}, {"CO", "57"},
      {"CL", "56"}, {"PE", "51"},  {"ES", "34"}, {"FR", "33"}, {"DE", "49"}, {"IT", "39"},
      {"GB", "44"}, {"PT", "351"}, {"RU", "7"},  {"CN", "86"}, {"JP", "81"}};
  return table;
}
}  // namespace

std::optional<QString> callingCodeOfRegion(const std::optional<QString>& region) {
  if (!region) return std::nullopt;
  const QString upper = region->toUpper();
  for (const auto& [r, code] : callingCodes())
    if (r == upper) return code;
  return std::nullopt;
}

QStringList callingCodeRegions() {
  QStringList out;
  for (const auto& [r, code] : callingCodes()) out << r;
  return out;
}

// An empty list means the number is not usable as a caller's number. With calling code "49", "030
// 1234567" becomes the digits 0301234567, loses its leading 0 and gives the single form
// 49301234567; "+49 30 1234567" gives the same form without needing the code.
QStringList contactNumberVariants(const QString& number, const std::optional<QString>& callingCode) {
  const QString trimmed = number.trimmed();
  QString digits;
  for (const QChar c : trimmed)
    if (c >= u'0' && c <= u'9') digits += c;
  // Fifteen digits is the longest international number; short service numbers such as 110 fall
  // under the lower bound and yield nothing.
  if (digits.size() < 7 || digits.size() > 15) return {};
  if (trimmed.startsWith(u'+')) return {digits};
  // A leading "00" is the international prefix: 0049301234567 gives 49301234567. The size test
  // leaves at least eight digits after the cut.
  if (digits.startsWith(QStringLiteral("00")) && digits.size() >= 10) return {digits.mid(2)};
  QStringList out;
  auto add = [&out](const QString& form) {
    if (!out.contains(form)) out << form;
  };
  if (callingCode) {
    // The leading 0 is a dialling prefix that international form drops, except in Italy (39),
    // where it belongs to the number: 0612345678 gives 390612345678.
    const QString national = digits.startsWith(u'0') && *callingCode != QStringLiteral("39") ? digits.mid(1) : digits;
    // Digits that already begin with the calling code are taken as complete only from 11 digits
    // on, because a shorter national number can begin with the same digits. With "49", 4930123456
    // has ten digits and so becomes 494930123456.
    if (national.startsWith(*callingCode) && national.size() >= 11)
      add(national);
    else if (callingCode->size() + national.size() <= 15)
      add(*callingCode + national);
  }
  // Eleven or more digits without a leading 0 may be an international number written without "+",
  // so they count as they stand too. With "52", 12025550123 gives 5212025550123 and 12025550123.
  // Without a calling code this is the only form left at this point.
  if (digits.size() >= 11 && !digits.startsWith(u'0')) add(digits);
  return out;
}

// buildContactFingerprints computes the same value inline so as to convert the key once; both must
// keep the same encoding and hex form, or their results no longer match.
QString contactFingerprint(const QString& key, const QString& form) {
  // RFC 2104: OpenSSL's HMAC hashes a key longer than the block itself.
  return QString::fromLatin1(platform::hmacSha256(key.toUtf8(), form.toUtf8()).toHex());
}

// Cards are taken in the given order, so when the limit is reached the later ones are left out.
QList<ContactFingerprint> buildContactFingerprints(const QList<platform::DeviceCard>& entries,
                                                   const std::optional<QString>& callingCode,
                                                   const types::SecretText& key, qint64 maximum) {
  QList<ContactFingerprint> out;
  // The limit below is tested only after an append, so without this check a maximum of 0 would
  // still give one fingerprint.
  if (maximum <= 0) return out;
  QSet<QString> taken;
  const QByteArray keyBytes = key.reveal().toUtf8();
  for (const platform::DeviceCard& card : entries) {
    for (int n = 0; n < std::min<qsizetype>(2, card.phones.size()); ++n) {
      for (const QString& form : contactNumberVariants(card.phones[n], callingCode)) {
        const QString print = QString::fromLatin1(platform::hmacSha256(keyBytes, form.toUtf8()).toHex());
        // Cards that share a number, or write it differently but reach the same form, add one
        // fingerprint, and repeats do not use up the limit.
        if (taken.contains(print)) continue;
        taken.insert(print);
        out.append(ContactFingerprint{print, QString()});
        if (out.size() >= maximum) return out;
      }
    }
  }
  return out;
}

AssistantContactsService::AssistantContactsService(std::shared_ptr<AssistantRepository> repo, ReadBook readBook,
                                                   std::optional<QString> region)
    : repo_(std::move(repo)), readBook_(std::move(readBook)), region_(std::move(region)) {}

AssistantContactsService::ReadBook AssistantContactsService::deviceBook() {
  return []() -> QCoro::Task<QList<platform::DeviceCard>> {
    QCoro::Task<QList<platform::DeviceCard>> reading = platform::readDeviceAddressBooks();
    co_return co_await std::move(reading);
  };
}

// Gives nothing when the system locale names no territory; numbers in national form then get no
// calling code.
std::optional<QString> AssistantContactsService::localeRegion() {
  const QLocale locale = QLocale::system();
  if (locale.territory() == QLocale::AnyTerritory) return std::nullopt;
  const QString name = locale.name();  // "de_DE"
  const qsizetype sep = name.indexOf(u'_');
  if (sep < 0) return std::nullopt;
  return name.mid(sep + 1);
}

// A missing address book gives unsupported and other handled errors give failed, both with a count
// of 0. The denied outcome is never returned here.
QCoro::Task<AssistantContactsService::Uploaded> AssistantContactsService::upload() const {
  // Reading the book first tells "no address book here" before any request is made; the
  // desktop's book asks for no permission, so there is no denied case on Linux.
  auto attempt = platform::outcomeOf([this] { return readBook_(); });
  const platform::Outcome<QList<platform::DeviceCard>> book = co_await std::move(attempt);
  if (!book) {
    if (platform::errorAs<platform::AddressBookUnavailable>(book.failure()))
      co_return Uploaded{AssistantContactsOutcome::unsupported, 0};
    platform::noteHandledFailure("ai.assistant", "the phone book was not read; the upload failed", book.failure());
    co_return Uploaded{AssistantContactsOutcome::failed, 0};
  }
  const QList<platform::DeviceCard>& cards = book.value();
  auto attempt2 = platform::valueOr(
      [&]() -> QCoro::Task<Uploaded> {
        // Thrown inside the valueOr body, so a service without a repository ends as failed, just
        // as a failed request does.
        if (!repo_) throw std::runtime_error("no account");
        QCoro::Task<AssistantHmacKey> asking = repo_->hmacKey();
        AssistantHmacKey key = co_await std::move(asking);
        // Upper-casing, replacing an outdated code and the table lookup must follow in this order:
        // "dd" becomes "DD", then "DE", then "49". An unknown region gives no code, and the
        // numbers are then expanded without one.
        const std::optional<QString> code =
            callingCodeOfRegion(region_ ? std::optional<QString>(currentRegionCode(region_->toUpper())) : std::nullopt);
        QList<ContactFingerprint> prints = buildContactFingerprints(cards, code, key.key, key.maxContacts);
        key = AssistantHmacKey{};  // held only for this upload
        QCoro::Task<AssistantContactsSummary> putting = repo_->putContacts(std::move(prints));
        const AssistantContactsSummary summary = co_await std::move(putting);
        // The count comes from the server's answer, not from the length of the list that was sent.
        co_return Uploaded{AssistantContactsOutcome::done, summary.count};
      },
      Uploaded{AssistantContactsOutcome::failed, 0}, "assistant", "fingerprints not uploaded");
  co_return co_await std::move(attempt2);
}

// False covers both a missing repository and a failed request; true means the request completed.
QCoro::Task<bool> AssistantContactsService::remove() const {
  if (!repo_) co_return false;
  auto attempt = platform::valueOr(
      [this]() -> QCoro::Task<bool> {
        QCoro::Task<void> removing = repo_->deleteContacts();
        co_await std::move(removing);
        co_return true;
      },
      false, "ai.assistant", "the assistant's contacts were not removed");
  co_return co_await std::move(attempt);
}

// An empty optional means the count is unknown, which is not the same as a count of 0.
QCoro::Task<std::optional<qint64>> AssistantContactsService::count() const {
  if (!repo_) co_return std::nullopt;
  auto attempt = platform::valueOr(
      [this]() -> QCoro::Task<std::optional<qint64>> {
        QCoro::Task<AssistantContactsSummary> asking = repo_->contactsSummary();
        const AssistantContactsSummary s = co_await std::move(asking);
        co_return s.count;
      },
      std::optional<qint64>(), "ai.assistant", "the assistant's contact count is unknown");
  co_return co_await std::move(attempt);
}

// The repository may be null, which the service's methods test for. The locale's region is taken
// once, when the service is built.
const platform::Provider<std::shared_ptr<AssistantContactsService>> assistantContactsServiceProvider(
    QStringLiteral("assistantContactsServiceProvider"), [](platform::Ref& ref) {
      return std::make_shared<AssistantContactsService>(ref.watch(assistantRepositoryProvider),
                                                        AssistantContactsService::deviceBook(),
                                                        AssistantContactsService::localeRegion());
    });

}  // namespace tarn::ai

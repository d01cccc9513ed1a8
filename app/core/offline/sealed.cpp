#include "app/core/offline/sealed.h"

#include "app/core/offline/on_worker.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

namespace tarn::core {

namespace {

const QByteArray kMagic = QByteArrayLiteral("VLO1");
// 15 bytes; changing it makes every sealed file unreadable.
const QByteArray kLabel = QByteArrayLiteral("tarn-sealed-v01");
static_assert(sizeof("tarn-sealed-v01") - 1 == 15);

}  // namespace

BlobEntry BlobEntry::ofJson(const QJsonValue& value, const QDateTime& savedAt) {
  QByteArray text;
  if (value.isObject())
    text = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  else if (value.isArray())
    text = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  else {
    // A scalar: wrap and unwrap so that QJsonDocument writes it.
    text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    text = text.mid(1, text.size() - 2);
  }
  return BlobEntry{savedAt, text, false};
}

QByteArray sealBytes(const QByteArray& key, const QByteArray& payload) {
  const QByteArray nonce = platform::randomBytes(12);
  return platform::aes256GcmSealAfter(kMagic + nonce, key, nonce, {payload}, kLabel);
}

std::optional<QByteArray> openSealed(const QByteArray& key, const QByteArray& data) {
  if (data.size() < kSealedOverhead || !data.startsWith(kMagic)) return std::nullopt;
  return platform::aes256GcmOpen(key, QByteArrayView(data).sliced(4, 12), QByteArrayView(data).sliced(16), kLabel);
}

QCoro::Task<QByteArray> sealBytesAsync(QByteArray key, QByteArray payload) {
  if (payload.size() <= kSealInlineLimit) co_return sealBytes(key, payload);
  auto task = onWorker<QByteArray>([key, payload] { return sealBytes(key, payload); });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QByteArray>> openSealedAsync(QByteArray key, QByteArray data) {
  if (data.size() <= kSealInlineLimit) co_return openSealed(key, data);
  auto task = onWorker<std::optional<QByteArray>>([key, data] { return openSealed(key, data); });
  co_return co_await std::move(task);
}

namespace {

// The length and header that go before an entry's bytes.
QByteArray entryHead(const QString& key, const BlobEntry& entry) {
  // Fixed key order: k, t, b.
  QByteArray header = "{\"k\":";
  const QByteArray k = QJsonDocument(QJsonArray{key}).toJson(QJsonDocument::Compact);
  header += k.mid(1, k.size() - 2);
  header += ",\"t\":" + QByteArray::number(entry.savedAt.toMSecsSinceEpoch());
  header += entry.raw ? ",\"b\":true}" : ",\"b\":false}";
  QByteArray out(4, '\0');
  qToBigEndian<quint32>(static_cast<quint32>(header.size()), out.data());
  out += header;
  return out;
}

QByteArray sealEntry(const QByteArray& key, const QByteArray& head, const QByteArray& bytes) {
  const QByteArray nonce = platform::randomBytes(12);
  return platform::aes256GcmSealAfter(kMagic + nonce, key, nonce, {head, bytes}, kLabel);
}

}  // namespace

QByteArray frameBlobEntry(const QString& key, const BlobEntry& entry) { return entryHead(key, entry) + entry.bytes; }

QByteArray sealBlobEntry(const QByteArray& key, const QString& entryKey, const BlobEntry& entry) {
  return sealEntry(key, entryHead(entryKey, entry), entry.bytes);
}

std::optional<BlobEntry> parseBlobEntry(QByteArray payload, const QString& key) {
  if (payload.size() < 4) return std::nullopt;
  const quint64 length = qFromBigEndian<quint32>(payload.constData());
  if (length + 4 > static_cast<quint64>(payload.size())) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(payload.constData() + 4, static_cast<qsizetype>(length)), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject header = doc.object();
  if (!header.value(QStringLiteral("k")).isString() || header.value(QStringLiteral("k")).toString() != key)
    return std::nullopt;
  const QJsonValue t = header.value(QStringLiteral("t"));
  qint64 ms = 0;
  if (t.isDouble() && t.toDouble() == static_cast<double>(t.toInteger())) ms = t.toInteger();
  BlobEntry entry;
  entry.savedAt = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
  // Dropping the front of an unshared array moves its start; the bytes are not copied.
  payload.remove(0, static_cast<qsizetype>(4 + length));
  entry.bytes = std::move(payload);
  entry.raw = header.value(QStringLiteral("b")).toBool(false);
  return entry;
}

}  // namespace tarn::core

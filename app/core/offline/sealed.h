#pragma once
// Sealed files and the entry framing of the offline store.
//
// A sealed file is "VLO1", a fresh 12-byte nonce, then the AES-256-GCM ciphertext of the payload
// and its 16-byte tag, under a fixed associated-data label. An offline entry's payload is a
// u32 big-endian header length, the header {"k","t","b"} (in that order) and the entry's bytes.
// The *Async forms move payloads over kSealInlineLimit to a worker thread and resume on the
// event loop; the plain forms run on the calling thread.

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QJsonValue>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::core {

inline constexpr qsizetype kSealInlineLimit = 262'144;
inline constexpr qsizetype kSealedOverhead = 4 + 12 + 16;
inline constexpr qsizetype kMaxUploadBytes = 12'582'912;

struct BlobEntry {
  QDateTime savedAt;
  QByteArray bytes;
  bool raw = false;  // false: bytes are the UTF-8 text of a JSON value

  static BlobEntry ofJson(const QJsonValue& value, const QDateTime& savedAt);
  bool operator==(const BlobEntry&) const = default;
};

// Throws platform::CryptoError for a key that is not 32 bytes.
QByteArray sealBytes(const QByteArray& key, const QByteArray& payload);
std::optional<QByteArray> openSealed(const QByteArray& key, const QByteArray& data);
QCoro::Task<QByteArray> sealBytesAsync(QByteArray key, QByteArray payload);
QCoro::Task<std::optional<QByteArray>> openSealedAsync(QByteArray key, QByteArray data);

QByteArray frameBlobEntry(const QString& key, const BlobEntry& entry);
// sealBytes(key, frameBlobEntry(entryKey, entry)) without building the frame.
QByteArray sealBlobEntry(const QByteArray& key, const QString& entryKey, const BlobEntry& entry);
// None when the payload is shorter than 4 bytes, the header does not fit or is not a map, or
// its "k" is not `key`. A "t" that is not an integer reads as 0.
std::optional<BlobEntry> parseBlobEntry(QByteArray payload, const QString& key);

}  // namespace tarn::core

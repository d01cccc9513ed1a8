#pragma once
// E2eKeptTexts: the plaintexts this device's end-to-end session holds (E2eSession::texts()): each
// room's cache of texts by message id, loaded from the store on first use, and this device's own
// encrypted texts the send road has not named yet.
// - An encrypted text is kept under its ciphertext's digest with the device state at once, and
//   moved to the room's cache under the message id when the send road names it; a copy of the
//   server's that reaches the list by another road (outbox replay, a later page) is still
//   readable from the digest. The digest entry stays with the device state until the room's
//   cache holding the named text is written, so a send writes only the device state (and texts
//   read since the last write), not the whole room cache each time.
// Threading: event loop only; a part of its session, whose running tasks keep the session alive.

#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

class E2eSession;

inline constexpr int kE2eCacheLimit = 5000;
// Own texts encrypted but never named by the send road (a send that failed) kept per room.
inline constexpr int kOwnTextLimit = 200;

class E2eKeptTexts {
 public:
  explicit E2eKeptTexts(E2eSession& session) : session_(session) {}
  E2eKeptTexts(const E2eKeptTexts&) = delete;
  E2eKeptTexts& operator=(const E2eKeptTexts&) = delete;

  // Keeps a text under its message id, as the send road names it; saved soon.
  QCoro::Task<void> rememberPlaintext(QString roomId, QString messageId, QString text);
  QCoro::Task<QMap<QString, QString>> roomCache(QString roomId);
  // The wrapped text this device holds for one of the room's messages (sent or read here), or none.
  QCoro::Task<std::optional<QString>> keptText(QString roomId, QString messageId);

  // The room's cache when it is loaded, else none; the pointer holds until the next wait.
  QMap<QString, QString>* loadedCache(const QString& roomId);
  QCoro::Task<QMap<QString, QString>*> cacheFor(QString roomId);
  // One of this device's own texts by its ciphertext, kept before its message was named.
  std::optional<QString> ownText(const QString& roomId, const QString& ciphertextBase64) const;
  // Keeps a text this device encrypted under its ciphertext's digest; whether the room's cache
  // is to be written with the device state (enough named texts wait in it).
  bool keepOwn(const QString& roomId, const QString& ciphertextBase64, const QString& text);
  // Keeps a text read here in the room's loaded cache, saved soon; false when it is not loaded.
  bool keepRead(const QString& roomId, const QString& messageId, const QString& text);

  // Writes the room caches that changed (full: also those that only gained named own texts).
  QCoro::Task<void> write(bool full);
  void restoreFrom(const QJsonObject& record);
  void writeTo(QJsonObject& record) const;

 private:
  E2eSession& session_;
  QHash<QString, QMap<QString, QString>> caches_;
  QHash<QString, QList<QString>> cacheOrder_;        // insertion order, for trimming
  QHash<QString, QMap<QString, QString>> ownTexts_;  // sent, not yet named: digest to text
  QSet<QString> dirtyRooms_;                         // texts read here: written before any device state
  QSet<QString> renamedRooms_;                       // only named own texts: may wait for a full save
  QHash<QString, QSet<QString>> namedOwn_;           // room: digests of own texts named in the cache
};

}  // namespace tarn::chat

/*
 * Keeps the last received push as a small JSON text and brings it back into the notifier's state.
 * loadOnce() reads the text from the secure store, lastPushRecordFromText() checks it, and the
 * result becomes the state only if it is newer than what is already there. A missing, unreadable
 * or malformed copy leaves the state as it was.
 */
#include "app/notify/public/last_push.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/secure_store.h"
#include "app/platform/async/handled_failure.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <cmath>

namespace tarn::notify {

namespace {
// The range of a date: ±100,000,000 days.
constexpr double kTimeLimitMs = 8'640'000'000'000'000.0;
constexpr qsizetype kKindMaxChars = 32;
}  // namespace

// Accepts {"k":"call","t":1000} as one second after the epoch, in UTC. A missing or wrongly typed
// "t" or "k" rejects the whole text, while a "c" that is not a string is just ignored.
std::optional<LastPushRecord> lastPushRecordFromText(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue t = o.value(QStringLiteral("t"));
  const QJsonValue k = o.value(QStringLiteral("k"));
  if (!t.isDouble() || !k.isString()) return std::nullopt;
  const double ms = t.toDouble();
  // Rejects fractions (1.5 has floor 1) and values out of range before the cast to qint64, which
  // is undefined for a double that does not fit.
  if (std::floor(ms) != ms || std::fabs(ms) > kTimeLimitMs) return std::nullopt;
  const QString kind = k.toString();
  if (kind.isEmpty() || kind.size() > kKindMaxChars) return std::nullopt;
  LastPushRecord r;
  r.receivedAt = QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
  r.kind = kind;
  if (const QJsonValue c = o.value(QStringLiteral("c")); c.isString()) r.callId = c.toString();
  return r;
}

QString lastPushRecordText(const LastPushRecord& record) {
  QJsonObject o{{QStringLiteral("t"), record.receivedAt.toMSecsSinceEpoch()}, {QStringLiteral("k"), record.kind}};
  if (record.callId) o.insert(QStringLiteral("c"), *record.callId);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QCoro::Task<void> LastPushNotifier::loadOnce() {
  if (loadStarted_) co_return;
  // Set before the first suspension and not reset on failure: a second call returns at once,
  // without waiting for a read still running.
  loadStarted_ = true;
  const platform::AliveGuard alive = this->alive();
  std::optional<QString> text;
  try {
    core::SecureStore* store = ref().read(lastPushStoreProvider);
    if (!store) co_return;
    QCoro::Task<std::optional<QString>> reading = store->read(QString::fromLatin1(kLastPushKey));
    text = co_await std::move(reading);
  } catch (...) {
    platform::noteHandledFailure("notify.readiness", "the last push was not read; none is shown");
    co_return;
  }
  if (!alive || !text) co_return;
  const std::optional<LastPushRecord> stored = lastPushRecordFromText(*text);
  if (!stored) co_return;
  // A push recorded meanwhile is newer than the stored copy unless the copy says otherwise.
  if (!state() || stored->receivedAt > state()->receivedAt) setState(stored);
}

const platform::NotifierProvider<LastPushNotifier> lastPushProvider(QStringLiteral("lastPushProvider"));

// The pointer does not own the store; it reaches into the account services object.
const platform::Provider<core::SecureStore*> lastPushStoreProvider(
    QStringLiteral("lastPushStoreProvider"),
    [](platform::Ref& ref) { return &ref.watch(core::accountServicesProvider)->secureStore(); });

}  // namespace tarn::notify

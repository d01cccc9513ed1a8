#include "app/chat/service/e2e/safety_number.h"

#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/service/e2e/e2e_relay.h"
#include "app/chat/service/e2e/e2e_room_groups.h"
#include "app/chat/service/e2e/e2e_room_peers.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/mls_bridge.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QDebug>

namespace tarn::chat {

QStringList safetyGroups(const QByteArray& number) {
  QStringList out;
  for (qsizetype at = 0; at + 5 <= number.size(); at += 5) {
    quint64 value = 0;
    for (qsizetype i = 0; i < 5; ++i) value = (value << 8) | static_cast<quint8>(number[at + i]);
    const QString digits = QStringLiteral("%1").arg(value % 10'000'000'000ULL, 10, 10, QLatin1Char('0'));
    out << digits.left(5) << digits.mid(5);
  }
  return out;
}

QString safetyCode(const QByteArray& number) { return safetyCodeOf(safetyGroups(number)); }

QString safetyCodeOf(const QStringList& groups) { return QStringLiteral("velk-e2e:1:") + groups.join(QString()); }

SafetyNumberState::SafetyNumberState(QObject* parent) : ViewModel(parent) {}

SafetyNumberState::~SafetyNumberState() { lifetime_.end(); }

void SafetyNumberState::setRoomId(const QString& roomId) {
  if (roomId == roomId_) return;
  roomId_ = roomId;
  emit changed();
}

void SafetyNumberState::start() {
  if (roomId_.isEmpty() || started_ == roomId_) return;
  started_ = roomId_;
  groups_.clear();
  verdict_.clear();
  loading_ = true;
  emit changed();
  platform::detach(load(roomId_), QStringLiteral("[e2e] safety number"));
}

QCoro::Task<void> SafetyNumberState::load(QString roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  QStringList groups;
  QString name;
  QString peerKey;
  bool verified = false;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<std::shared_ptr<E2eSession>> opening = container().future(e2eSessionProvider);
    const std::shared_ptr<E2eSession> session = co_await std::move(opening);
    QCoro::Task<MlsDevice> ensuring = session->ensureDevice();
    const MlsDevice device = co_await std::move(ensuring);
    std::shared_ptr<E2eRelayService> relay = container().read(e2eRelayServiceProvider);
    QCoro::Task<QList<KeyPackageEntry>> listing = relay->keyPackages(roomId);
    const QList<KeyPackageEntry> entries = co_await std::move(listing);
    // The own user is the one this device is listed under.
    QString me;
    for (const KeyPackageEntry& e : entries)
      if (e.deviceId == session->deviceId()) me = e.userId;
    const KeyPackageEntry* peer = nullptr;
    for (const KeyPackageEntry& e : entries)
      if (!me.isEmpty() && e.userId != me && e.keyPackageBase64) {
        peer = &e;
        break;
      }
    if (peer) {
      const QString peerUser = peer->userId;
      const std::optional<QByteArray> package = platform::base64Decode(peer->keyPackageBase64->toLatin1());
      QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
        QCoro::Task<E2eRoomStatus> refreshing = session->groups().refreshRoom(roomId);
        const E2eRoomStatus status = co_await std::move(refreshing);
        verified = status.verified;
      });
      const platform::Outcome<void> ran = co_await std::move(attempt);
      if (!ran) {
        qDebug() << "[e2e] room not refreshed for its safety number:"
                 << qUtf8Printable(platform::describeError(ran.failure()));
        verified = session->peers().roomStatus(roomId).verified;
      }
      if (package) {
        QCoro::Task<QByteArray> reading = devicePublicKeyFromKeyPackage(*package);
        const QByteArray key = co_await std::move(reading);
        groups = safetyGroups(safetyNumber(device.publicKey(), key));
        peerKey = QString::fromLatin1(platform::base64Encode(key));
      }
      name = peerUser;
      std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
      QCoro::Task<ChatRoomDetail> detailing = service->loadRoom(roomId);
      const ChatRoomDetail detail = co_await std::move(detailing);
      for (const ChatMember& m : detail.members)
        if (m.userId == peerUser && !m.displayName.trimmed().isEmpty()) name = m.displayName.trimmed();
    }
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    qDebug() << "[e2e] no safety number:" << qUtf8Printable(platform::describeError(ran.failure()));
    groups.clear();
  }
  if (!alive || roomId != roomId_) co_return;
  loading_ = false;
  groups_ = groups;
  peerName_ = name;
  peerKey_ = peerKey;
  if (verified && verdict_.isEmpty() && !groups_.isEmpty()) verdict_ = QStringLiteral("verified");
  emit changed();
}

void SafetyNumberState::confirm(bool matches) {
  if (!available()) return;
  verdict_ = matches ? QStringLiteral("verified") : QStringLiteral("mismatch");
  emit changed();
  const QStringList keys = matches ? QStringList{peerKey_} : QStringList();
  platform::detach(record(roomId_, keys), QStringLiteral("[e2e] safety verdict"));
}

QCoro::Task<void> SafetyNumberState::record(QString roomId, QStringList keys) {
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<std::shared_ptr<E2eSession>> opening = container().future(e2eSessionProvider);
    const std::shared_ptr<E2eSession> session = co_await std::move(opening);
    QCoro::Task<void> marking = session->peers().markVerified(roomId, keys);
    co_await std::move(marking);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    // The sheet keeps the verdict; nothing is stored.
    qWarning() << "[e2e] safety verdict not stored:" << qUtf8Printable(platform::describeError(ran.failure()));
  }
}

}  // namespace tarn::chat

#pragma once
// Steps the end-to-end session's files share.
// Threading: event loop only.

#include "app/chat/service/e2e/e2e_room_peers.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QLoggingCategory>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcE2e)

namespace tarn::chat::detail {

inline QString b64(const QByteArray& bytes) { return QString::fromLatin1(platform::base64Encode(bytes)); }
inline std::optional<QByteArray> unb64(const QString& text) { return platform::base64Decode(text.toLatin1()); }

inline QString deviceIdOf(const FfiGroupMember& m) { return QString::fromUtf8(m.identity); }

// The room device that a group member stands for: same id, and the same key when one is known.
inline const PeerDevice* matchOf(const FfiGroupMember& m, const QList<PeerDevice>& devices) {
  const QString id = deviceIdOf(m);
  for (const PeerDevice& d : devices) {
    if (d.deviceId != id) continue;
    if (!d.devicePublicKey || *d.devicePublicKey == m.signature_key) return &d;
  }
  return nullptr;
}

inline QString errorText(const std::exception_ptr& e) {
  if (const auto* f = platform::errorAs<MlsFfiError>(e)) return f->toString();
  if (const auto* x = platform::errorAs<std::exception>(e)) return QString::fromUtf8(x->what());
  return QStringLiteral("unknown error");
}

// Runs a step the session goes on without; its failure is told at debug level.
template <typename F>
QCoro::Task<bool> stepDone(F step, const char* failed) {
  return platform::stepOrTell(std::move(step), [failed](const std::exception_ptr& e) {
    qCDebug(lcE2e).noquote() << failed << platform::describeError(e);
  });
}

}  // namespace tarn::chat::detail

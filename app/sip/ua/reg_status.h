#pragma once
// Registration status as the user agent reports it.

#include "app/sip/transport/connect_failure.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarn::sip {

enum class RegState { unregistered, registering, registered, failed };
enum class RegFailure { authRejected, forbidden, notFound, timeout, server };
QString toString(RegState s);    // "RegState.registered"
QString toString(RegFailure f);  // "RegFailure.forbidden"

struct RegStatus {
  RegStatus(RegState s = RegState::unregistered, std::optional<RegFailure> f = std::nullopt,
            std::optional<int> c = std::nullopt, std::optional<qint64> e = std::nullopt,
            std::optional<QDateTime> retry = std::nullopt)
      : state(s), failure(f), code(c), expires(e), retryAt(std::move(retry)) {}

  RegState state = RegState::unregistered;
  std::optional<RegFailure> failure;  // with failed
  std::optional<int> code;            // SIP status that caused this status
  std::optional<qint64> expires;      // granted seconds, with registered
  std::optional<QDateTime> retryAt;   // next attempt, with a retryable failed
  // With registering: why the last connection attempt failed, when the socket said.
  std::optional<ConnectFailure> connectFailure;

  bool operator==(const RegStatus&) const = default;
  QString toString() const;
};

}  // namespace tarn::sip

#include "app/sip/ua/reg_status.h"

namespace tarn::sip {

QString toString(RegState s) {
  switch (s) {
    case RegState::unregistered:
      return QStringLiteral("RegState.unregistered");
    case RegState::registering:
      return QStringLiteral("RegState.registering");
    case RegState::registered:
      return QStringLiteral("RegState.registered");
    case RegState::failed:
      return QStringLiteral("RegState.failed");
  }
  return {};
}

QString toString(RegFailure f) {
  switch (f) {
    case RegFailure::authRejected:
      return QStringLiteral("RegFailure.authRejected");
    case RegFailure::forbidden:
      return QStringLiteral("RegFailure.forbidden");
    case RegFailure::notFound:
      return QStringLiteral("RegFailure.notFound");
    case RegFailure::timeout:
      return QStringLiteral("RegFailure.timeout");
    case RegFailure::server:
      return QStringLiteral("RegFailure.server");
  }
  return {};
}

QString RegStatus::toString() const {
  // Members print bare ("registered"), not as "RegState.registered".
  auto bare = [](const QString& text) { return text.section(u'.', 1); };
  QString out = QStringLiteral("RegStatus(") + bare(tarn::sip::toString(state));
  if (failure) out += u' ' + bare(tarn::sip::toString(*failure));
  if (code) out += u' ' + QString::number(*code);
  if (expires) out += QStringLiteral(" expires=") + QString::number(*expires);
  return out + u')';
}

}  // namespace tarn::sip

#include "app/sip/ua/push_params.h"

namespace tarn::sip {

ContactParams desktopPushContactParams(const std::optional<DesktopPushToken>& token) {
  if (!token) return {};
  return {{QStringLiteral("pn-provider"), QStringLiteral("apns")},
          {QStringLiteral("pn-param"), token->topic},
          {QStringLiteral("pn-prid"), token->token},
          {QStringLiteral("velk-apns-env"), token->sandbox ? QStringLiteral("sandbox") : QStringLiteral("production")}};
}

}  // namespace tarn::sip

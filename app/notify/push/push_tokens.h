#pragma once
// PushTokens: the push registration's state for the SIP Contact. Its text form hides both tokens
// and the topic: "PushTokens(<redacted>, alert <redacted>, sandbox)", "none" / "no alert" when a
// token is missing.

#include "app/types/enums/service_admin_enums.h"
#include "app/types/enums/text_form.h"
#include "app/types/enums/value_record.h"

#include <QtCore/QString>

#include <optional>

namespace tarn::notify {

struct PushTokens {
  std::optional<types::SecretText> voipToken;
  std::optional<types::SecretText> alertToken;
  types::ApnsEnvironment environment = types::ApnsEnvironment::production;
  std::optional<QString> topic;

  QString toString() const;
  auto fields() const { return std::tie(voipToken, alertToken, environment, topic); }
  TARN_VALUE_RECORD(PushTokens)
};

}  // namespace tarn::notify

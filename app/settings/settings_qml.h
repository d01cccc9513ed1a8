#pragma once
// The settings' state objects that live in their own libraries, as QML types.
#include "app/settings/deskphones/desk_phone_claim_delivery.h"
#include "app/settings/deskphones/desk_phone_claim_form.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::settings {

struct DeskPhoneClaimFormForeign {
  Q_GADGET
  QML_FOREIGN(tarn::settings::DeskPhoneClaimForm)
  QML_NAMED_ELEMENT(DeskPhoneClaimForm)
  QML_UNCREATABLE("given by the desk phone's claim panel")
};

struct DeskPhoneClaimDeliveryForeign {
  Q_GADGET
  QML_FOREIGN(tarn::settings::DeskPhoneClaimDelivery)
  QML_NAMED_ELEMENT(DeskPhoneClaimDelivery)
  QML_UNCREATABLE("given by the desk phone's claim panel")
};

}  // namespace tarn::settings

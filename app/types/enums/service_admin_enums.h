#pragma once
// Enumerations of notifications and readiness, inbox and SMS, contact centre, assistant, settings
// and devices, desktop integration, administration and OS extensions.
// Text forms and stored forms: enum_traits.h.

#include "app/types/enums/enum_traits.h"

#define TARN_ENUM_LIST "app/types/enums/service_admin_enums.def"
#include "app/types/enums/enum_declare.inc"

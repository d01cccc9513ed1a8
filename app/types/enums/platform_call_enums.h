#pragma once
// Enumerations of the platform core, app shell, sign-in, design system, SIP stack, call engine,
// in-call screens and recents. Text forms and stored forms: enum_traits.h.

#include "app/types/enums/enum_traits.h"

#define TARN_ENUM_LIST "app/types/enums/platform_call_enums.def"
#include "app/types/enums/enum_declare.inc"

namespace tarn::types {
// Why an added participant did not join: the conference state names it this way, and its
// members are exactly those of AddFailure.
using MissedParticipantReason = AddFailure;
}  // namespace tarn::types

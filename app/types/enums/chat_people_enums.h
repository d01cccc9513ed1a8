#pragma once
// Enumerations of chat, contacts, presence, voicemail and push-to-talk.
// Text forms and stored forms: enum_traits.h.

#include "app/types/enums/enum_traits.h"

#define TARN_ENUM_LIST "app/types/enums/chat_people_enums.def"
#include "app/types/enums/enum_declare.inc"

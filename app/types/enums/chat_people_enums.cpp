#include "app/types/enums/chat_people_enums.h"

#define TARN_ENUM_LIST "app/types/enums/chat_people_enums.def"
#include "app/types/enums/enum_define.inc"

#include "app/types/enums/platform_call_enums.h"

#define TARN_ENUM_LIST "app/types/enums/platform_call_enums.def"
#include "app/types/enums/enum_define.inc"

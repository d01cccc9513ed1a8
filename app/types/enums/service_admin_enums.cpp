#include "app/types/enums/service_admin_enums.h"

#define TARN_ENUM_LIST "app/types/enums/service_admin_enums.def"
#include "app/types/enums/enum_define.inc"

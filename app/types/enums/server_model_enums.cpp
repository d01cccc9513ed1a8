#include "app/types/enums/server_model_enums.h"

#define TARN_ENUM_LIST "app/types/enums/server_model_enums.def"
#include "app/types/enums/enum_define.inc"

#pragma once
// Enumerations that mirror enumerated fields of the server's REST model. Each reads and writes
// snake-case wire values (toWire/fromWire) and has a last member `unknownValue` (printed "$unknown")
// for any text the client does not know. Hold values read from JSON in WireEnum<E>.

#include "app/types/enums/enum_traits.h"
#include "app/types/enums/wire_enum.h"

#define TARN_ENUM_LIST "app/types/enums/server_model_enums.def"
#include "app/types/enums/enum_declare.inc"

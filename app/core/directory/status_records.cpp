/*
 * Generates the JSON code of the status records, one line for each record the header declares.
 */
#include "app/core/directory/status_records.h"

#include "app/core/records/record_io.h"

namespace tarn::core {

TARN_RECORD_DEFINE(StatusExtension)
TARN_RECORD_DEFINE(StatusInForce)
TARN_RECORD_DEFINE(StatusLimits)
TARN_RECORD_DEFINE(TemporaryStatus)
TARN_RECORD_DEFINE(StatusDefinition)
TARN_RECORD_DEFINE(StatusState)

}  // namespace tarn::core

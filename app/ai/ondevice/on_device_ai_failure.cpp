/*
 * Carries the error code and puts it in what(), building that text before the code is moved away.
 */
#include "app/ai/ondevice/on_device_ai_failure.h"

#include "app/types/enums/text_form.h"

namespace tarn::ai {

OnDeviceAiFailure::OnDeviceAiFailure(QString code)
    : std::runtime_error(types::TextForm(u"OnDeviceAiFailure").add(code).str().toStdString()), code_(std::move(code)) {}

QString OnDeviceAiFailure::toString() const { return QString::fromUtf8(what()); }

}  // namespace tarn::ai

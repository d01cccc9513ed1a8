/*
 * Each error renders its refusal once, as the UTF-8 message of its base, and toString reads that
 * message back, so both texts agree.
 */
#include "app/extensions/esim/esim_errors.h"

#include "app/types/enums/text_form.h"

namespace tarn::extensions {

// The base is built before refusal_, so the message uses the parameter.
EsimInstallError::EsimInstallError(EsimInstallRefusal refusal)
    : std::runtime_error(types::TextForm(u"EsimInstallRefused").add(refusal).str().toStdString()), refusal_(refusal) {}

QString EsimInstallError::toString() const { return QString::fromUtf8(what()); }

EsimDataError::EsimDataError(EsimDataRefusal refusal)
    : std::runtime_error(types::TextForm(u"EsimDataRefused").add(refusal).str().toStdString()), refusal_(refusal) {}

QString EsimDataError::toString() const { return QString::fromUtf8(what()); }

}  // namespace tarn::extensions

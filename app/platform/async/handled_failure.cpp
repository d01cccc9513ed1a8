#include "app/platform/async/handled_failure.h"

#include "app/platform/async/detach.h"

#include <QtCore/QDebug>

namespace tarn::platform {

void noteHandledFailure(const char* area, const char* outcome) {
  qInfo().noquote() << QStringLiteral("[%1] %2:").arg(QLatin1String(area), QString::fromUtf8(outcome))
                    << describeError(std::current_exception());
}

}  // namespace tarn::platform

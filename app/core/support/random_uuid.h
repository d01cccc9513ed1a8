#pragma once
// Random version-4 UUIDs in lower-case hex, grouped 8-4-4-4-12.

#include "app/platform/crypto/crypto.h"

#include <QtCore/QString>

namespace tarn::core {

QString randomUuid(platform::RandomSource& source = platform::RandomSource::secure());

}  // namespace tarn::core

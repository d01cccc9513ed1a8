#pragma once
// How long a call has lasted, as the live-call lists show it: m:ss below one hour, else h:mm:ss
// (minutes not limited below the hour); a negative duration is 0:00.
// Threading: values only.

#include <QtCore/QString>

namespace tarn::core {

QString formatCallAge(qint64 ageMs);

}  // namespace tarn::core

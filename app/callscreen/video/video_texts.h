#pragma once
// The English texts of the call's video views that the call texts have no built-in default for.
#include <QtCore/QHash>
#include <QtCore/QString>

namespace tarn::call::video {
const QHash<QString, QString>& videoTexts();
}

#pragma once
// The administration screens' one error language, shared by the admin console and the screens
// other features show inside it (the administrator's copilot):
//   isOutdatedServerError  the server lacks the call: code "VELK-ROUTE-NOT-FOUND" or
//                          "VELK-METHOD-NOT-ALLOWED", or status 405
//   consoleErrorKey        the catalogue key of a failure: a known server code's own text, then
//                          "app.compat.needs_update", forbidden, gone, offline, else generic
// Codes are compared exactly. Nothing here fails.

#include "app/core/http/api_failure.h"

#include <QtCore/QString>

namespace tarn::core {

bool isOutdatedServerError(const ApiError& error);
QString consoleErrorKey(const ApiError& error);

}  // namespace tarn::core

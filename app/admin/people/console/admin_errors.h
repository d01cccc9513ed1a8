#pragma once
// The console's one error language: every failure of a console call becomes one text.
//   isOutdatedServerError  the server lacks the call: code "VELK-ROUTE-NOT-FOUND" or
//                          "VELK-METHOD-NOT-ALLOWED", or status 405
//   adminErrorKey          the catalogue key of a failure: a known server code's own text, then
//                          "app.compat.needs_update", forbidden, gone, offline, else generic
//   adminErrorText         a playback failure's own text, else the text of adminErrorKey
// Codes are compared exactly. Nothing here fails.

#include "app/core/http/api_failure.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <exception>
#include <functional>

namespace tarn::admin {

bool isOutdatedServerError(const core::ApiError& error);
QString adminErrorKey(const core::ApiError& error);
QString adminErrorKey(std::exception_ptr thrown);

// Looks a key up with named arguments (the screen's catalogue).
using AdminTextLookup = std::function<QString(const QString& key, const QVariantMap& args)>;
QString adminErrorText(const AdminTextLookup& text, std::exception_ptr thrown);

}  // namespace tarn::admin

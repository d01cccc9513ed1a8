#pragma once
// How a reply's body goes into its Response (see ResponseType), apart from the transfer: the
// client fills every reply with it, and the decoders of refused replies read what it made.

#include "app/platform/http/http_types.h"

#include <QtCore/QByteArray>

namespace tarn::platform {

// `bytes` for stream. False when a body of a JSON content type does not parse (its text is kept
// in `data`).
bool fillResponseBody(Response& r, const QByteArray& body, ResponseType type);

}  // namespace tarn::platform

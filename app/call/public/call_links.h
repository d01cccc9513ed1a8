#pragma once
// The outside page (a CRM) opened for a connected call: "{number}" and "{name}" of the user's
// template are replaced by the caller's, encoded as query components.

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace tarn::call {

// None for a blank template or a result that is not an http or https URL with a host.
std::optional<QUrl> buildCrmLink(const QString& urlTemplate, const QString& callerName, const QString& callerNumber);

}  // namespace tarn::call

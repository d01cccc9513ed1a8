#pragma once
// The labels of a screened call that the call history and the assistant's views share.

#include <QtCore/QString>

#include <optional>

namespace tarn::recents {

// The text key of a caller's intent; none for an empty, "undetermined" or unknown intent.
std::optional<QString> intentLabelKey(const QString& intent);
// What the assistant did with a call, as the short key after "app.screening." ("out_voicemail").
QString screeningOutcomeKey(const QString& action);

}  // namespace tarn::recents

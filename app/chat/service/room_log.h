#pragma once
// The open room's log ("tarn.chat.room"), shared by its state and the state's parts.

#include <QtCore/QLoggingCategory>

namespace tarn::chat {

Q_DECLARE_LOGGING_CATEGORY(lcRoom)

}  // namespace tarn::chat

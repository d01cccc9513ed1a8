#pragma once
// The room's sheets' state objects as QML types.
#include "app/chat/room/emoji_picker_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::chat {

class EmojiPickerStateQml : public EmojiPickerState {
  Q_OBJECT
  QML_NAMED_ELEMENT(EmojiPickerState)
 public:
  explicit EmojiPickerStateQml(QObject* parent = nullptr) : EmojiPickerState(parent) {}
};

}  // namespace tarn::chat

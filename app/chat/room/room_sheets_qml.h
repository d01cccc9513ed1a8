/*
 * Makes the emoji picker and media send states creatable from QML under their base classes' names,
 * through thin subclasses that add only the registration and a constructor.
 */
#pragma once
// The room's sheets' state objects as QML types.
#include "app/chat/room/emoji_picker_state.h"
#include "app/chat/room/media_send.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::chat {

class EmojiPickerStateQml : public EmojiPickerState {
  Q_OBJECT
  QML_NAMED_ELEMENT(EmojiPickerState)
 public:
  // The default parent lets QML create the object without arguments.
  explicit EmojiPickerStateQml(QObject* parent = nullptr) : EmojiPickerState(parent) {}
};

class MediaSendStateQml : public MediaSendState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MediaSendState)
 public:
  explicit MediaSendStateQml(QObject* parent = nullptr) : MediaSendState(parent) {}
};

}  // namespace tarn::chat

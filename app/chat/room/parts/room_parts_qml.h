/*
 * Each class here adds nothing but a QML registration and a forwarding constructor to its base;
 * properties, signals and invokables reach QML through inheritance.
 */
#pragma once
// The room screen's surrounding parts as QML types.
#include "app/chat/room/parts/location_sheet.h"
#include "app/chat/room/parts/message_delete.h"
#include "app/chat/room/parts/retention_editor.h"
#include "app/chat/room/parts/room_parts.h"
#include "app/chat/room/parts/task_dialog.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::chat {

// QML files write the string given to QML_NAMED_ELEMENT, not the C++ class name. The class can be
// renamed freely, while a changed string breaks each QML file that uses the element.
class RoomCallBannerStateQml : public RoomCallBannerState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomCallBannerState)
 public:
  // The default for parent has to stay: the QML engine creates an element through a constructor
  // that needs no arguments.
  explicit RoomCallBannerStateQml(QObject* parent = nullptr) : RoomCallBannerState(parent) {}
};

class RoomPresenceStateQml : public RoomPresenceState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomPresenceState)
 public:
  explicit RoomPresenceStateQml(QObject* parent = nullptr) : RoomPresenceState(parent) {}
};

class LocationSheetStateQml : public LocationSheetState {
  Q_OBJECT
  QML_NAMED_ELEMENT(LocationSheetState)
 public:
  explicit LocationSheetStateQml(QObject* parent = nullptr) : LocationSheetState(parent) {}
};

class TaskDialogStateQml : public TaskDialogState {
  Q_OBJECT
  QML_NAMED_ELEMENT(TaskDialogState)
 public:
  explicit TaskDialogStateQml(QObject* parent = nullptr) : TaskDialogState(parent) {}
};

class MessageDeleteStateQml : public MessageDeleteState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MessageDeleteState)
 public:
  explicit MessageDeleteStateQml(QObject* parent = nullptr) : MessageDeleteState(parent) {}
};

class RoomRetentionStateQml : public RoomRetentionState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomRetentionState)
 public:
  explicit RoomRetentionStateQml(QObject* parent = nullptr) : RoomRetentionState(parent) {}
};

}  // namespace tarn::chat

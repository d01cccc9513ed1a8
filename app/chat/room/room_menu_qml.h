/*
 * Gives the room's state classes their QML names through thin subclasses and a foreign type, so
 * that the registration macros stay out of the classes' own headers.
 */
#pragma once
// The room menu's, the peer lines' and the person page's state objects as QML types.
#include "app/chat/room/profile_header.h"
#include "app/chat/room/room_header_state.h"
#include "app/chat/room/room_menu.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::chat {

// Lets QML name the type of menu.people without creating one, since its constructor needs a
// RoomMenuState.
struct RoomMenuMembersForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomMenuMembers)
  QML_NAMED_ELEMENT(RoomMenuMembers)
  QML_UNCREATABLE("given by the room menu")
};

class RoomMenuStateQml : public RoomMenuState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomMenuState)
 public:
  explicit RoomMenuStateQml(QObject* parent = nullptr) : RoomMenuState(parent) {}
};

class RoomHeaderStateQml : public RoomHeaderState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomHeaderState)
 public:
  explicit RoomHeaderStateQml(QObject* parent = nullptr) : RoomHeaderState(parent) {}
};

class TeamMemberStateQml : public TeamMemberState {
  Q_OBJECT
  QML_NAMED_ELEMENT(TeamMemberState)
 public:
  explicit TeamMemberStateQml(QObject* parent = nullptr) : TeamMemberState(parent) {}
};

// As a singleton it is created by the engine through the default constructor, which the defaulted
// parent provides.
class ProfileGridQml : public ProfileGrid {
  Q_OBJECT
  QML_NAMED_ELEMENT(ProfileGrid)
  QML_SINGLETON
 public:
  explicit ProfileGridQml(QObject* parent = nullptr) : ProfileGrid(parent) {}
};

}  // namespace tarn::chat

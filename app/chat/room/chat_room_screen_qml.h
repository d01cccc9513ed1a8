/*
 * Registers the room screen and the objects it hands out as QML types. Each foreign struct is an
 * empty shell: QML_FOREIGN points the registration at the real type, which therefore needs no QML
 * macros of its own for it. The two look types become value types, the other foreign types are
 * elements that QML may name but not create, and ChatRoomScreenState is the one element here that
 * QML instantiates.
 */
#pragma once
// The room screen's state as a QML type.
#include "app/chat/room/chat_room_screen.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::chat {

// A value type: QML holds it by value, not as an object with an owner, and the registered name
// starts in lower case as QML asks of value types.
struct PinnedBarLookForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::PinnedBarLook)
  QML_VALUE_TYPE(pinnedBarLook)
};

struct RetentionBannerLookForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RetentionBannerLook)
  QML_VALUE_TYPE(retentionBannerLook)
};

// Registered so that QML can use the type in property declarations and reach its enums. Trying to
// create one in QML fails with the text given below as the error.
struct RoomTimelineForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomTimeline)
  QML_NAMED_ELEMENT(RoomTimeline)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomStandingForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomStanding)
  QML_NAMED_ELEMENT(RoomStanding)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomComposerStateForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomComposerState)
  QML_NAMED_ELEMENT(RoomComposerState)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomBannersForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomBanners)
  QML_NAMED_ELEMENT(RoomBanners)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomCallingForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomCalling)
  QML_NAMED_ELEMENT(RoomCalling)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomSelectionForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomSelection)
  QML_NAMED_ELEMENT(RoomSelection)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomVoicePlaybackForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomVoicePlayback)
  QML_NAMED_ELEMENT(RoomVoicePlayback)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomMentionsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomMentions)
  QML_NAMED_ELEMENT(RoomMentions)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomScrollPositionForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomScrollPosition)
  QML_NAMED_ELEMENT(RoomScrollPosition)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomThreadForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomThread)
  QML_NAMED_ELEMENT(RoomThread)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomSendLineForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomSendLine)
  QML_NAMED_ELEMENT(RoomSendLine)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomJumpForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomJump)
  QML_NAMED_ELEMENT(RoomJump)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomHeadingForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomHeading)
  QML_NAMED_ELEMENT(RoomHeading)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomUploadsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomUploads)
  QML_NAMED_ELEMENT(RoomUploads)
  QML_UNCREATABLE("given by the room screen")
};

struct RoomMessageActionsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::RoomMessageActions)
  QML_NAMED_ELEMENT(RoomMessageActions)
  QML_UNCREATABLE("given by the room screen")
};

// Gives the screen its QML name in a thin subclass, so ChatRoomScreen itself can be used without
// being tied to this registration. It adds no state or behaviour.
class ChatRoomScreenQml : public ChatRoomScreen {
  Q_OBJECT
  QML_NAMED_ELEMENT(ChatRoomScreenState)
 public:
  // The parent must keep its default, because the QML engine can only create types that are
  // constructible without arguments.
  explicit ChatRoomScreenQml(QObject* parent = nullptr) : ChatRoomScreen(parent) {}
};

}  // namespace tarn::chat

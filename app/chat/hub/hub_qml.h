/*
 * Makes the chat hub's C++ classes known to the QML type system while keeping the registration
 * apart from the classes themselves. Small data structs become value types through a foreign
 * gadget. Objects that the hub or a page hands out are registered as foreign types that QML may
 * name but not create. States that QML creates itself get a thin subclass, registered under the
 * base class's name. Qt's build tools read the macros, so nothing here has to be called from C++.
 */
#pragma once
// The hub's state objects as QML types.
#include "app/chat/hub/add_members_state.h"
#include "app/chat/hub/admin_retention_state.h"
#include "app/chat/hub/blocked_users_state.h"
#include "app/chat/hub/chat_archives_state.h"
#include "app/chat/hub/chat_finder_state.h"
#include "app/chat/hub/drive_picker.h"
#include "app/chat/hub/email_sheet.h"
#include "app/chat/hub/file_drop_zone.h"
#include "app/chat/hub/forward_state.h"
#include "app/chat/hub/google_connect.h"
#include "app/chat/hub/hub_mark_read.h"
#include "app/chat/hub/hub_navigation.h"
#include "app/chat/hub/hub_routes.h"
#include "app/chat/hub/hub_row_extras.h"
#include "app/chat/hub/hub_source_status.h"
#include "app/chat/hub/messages_hub_state.h"
#include "app/chat/hub/my_chat_settings_state.h"
#include "app/chat/hub/my_quiet_hours.h"
#include "app/chat/hub/my_style_profile.h"
#include "app/chat/hub/new_conversation_state.h"
#include "app/chat/hub/room_details_state.h"
#include "app/chat/hub/room_directory_sheet.h"
#include "app/chat/hub/share_contact_sheet.h"
#include "app/chat/hub/share_sheet_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::chat::hub {

// The gadget only carries the macros: QML_FOREIGN points the registration at RoomMuteLook, whose
// own header then needs no QML include. HubRoomActions::muteState() returns this type, and QML
// reads muted and mentionsNotify from it. The name starts in lower case because QML requires that
// of value types.
struct RoomMuteLookForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::RoomMuteLook)
  QML_VALUE_TYPE(roomMuteLook)
};

// A value type has no signals of its own. A binding that reads one runs again only when the
// property or the method argument it came from changes, not when a field inside it does.
struct WebhookRevealForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::WebhookReveal)
  QML_VALUE_TYPE(webhookReveal)
};

// The QML name is chosen here, apart from the C++ name. Renaming the struct changes only
// QML_FOREIGN in this wrapper, while a new QML name also has to be carried into the QML code that
// uses it.
struct FinderHitForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::FinderHit)
  QML_VALUE_TYPE(finderHit)
};

// The subclass adds registration and nothing else: properties, signals and invokable methods are
// inherited from ShareSheetState. QML writes the base's name, and in C++ the created object is a
// ShareSheetStateQml, which converts to ShareSheetState* without a cast.
class ShareSheetStateQml : public ShareSheetState {
  Q_OBJECT
  QML_NAMED_ELEMENT(ShareSheetState)
 public:
  // The default argument makes this a default constructor, which QML needs to create the element.
  // A parent given from C++ is passed on to the base and then owns the object.
  explicit ShareSheetStateQml(QObject* parent = nullptr) : ShareSheetState(parent) {}
};

// HubRoomActions is constructed from a MessagesHubState reference, which QML cannot supply, so it
// is uncreatable. The registration still lets QML know the type of the object it is given and call
// methods such as chooseRoomAction on it. Writing HubRoomActions {} in QML fails with the text
// below.
struct HubRoomActionsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::HubRoomActions)
  QML_NAMED_ELEMENT(HubRoomActions)
  QML_UNCREATABLE("given by the messages hub")
};

// C++ works through this object as well: HubRoomActions opens and closes sheets on it and asks it
// which room the mute sheet is about.
struct HubNavigationForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::HubNavigation)
  QML_NAMED_ELEMENT(HubNavigation)
  QML_UNCREATABLE("given by the messages hub")
};

// The instance is a QObject child of its hub and keeps a reference to it, so it must not be used
// once the hub is gone.
struct HubRowExtrasForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::HubRowExtras)
  QML_NAMED_ELEMENT(HubRowExtras)
  QML_UNCREATABLE("given by the messages hub")
};

struct HubRoutesForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::HubRoutes)
  QML_NAMED_ELEMENT(HubRoutes)
  QML_UNCREATABLE("given by the messages hub")
};

struct HubSourceStatusForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::HubSourceStatus)
  QML_NAMED_ELEMENT(HubSourceStatus)
  QML_UNCREATABLE("given by the messages hub")
};

struct HubMarkReadForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::HubMarkRead)
  QML_NAMED_ELEMENT(HubMarkRead)
  QML_UNCREATABLE("given by the messages hub")
};

// The reason text tells whoever meets the error where to get the object: for this type and the
// next four that is the room details page, not the hub.
struct RoomDetailsEditsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::RoomDetailsEdits)
  QML_NAMED_ELEMENT(RoomDetailsEdits)
  QML_UNCREATABLE("given by the room details page")
};

struct RoomAvatarForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::RoomAvatar)
  QML_NAMED_ELEMENT(RoomAvatar)
  QML_UNCREATABLE("given by the room details page")
};

struct RoomMembersForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::RoomMembers)
  QML_NAMED_ELEMENT(RoomMembers)
  QML_UNCREATABLE("given by the room details page")
};

struct RoomJoinRequestsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::RoomJoinRequests)
  QML_NAMED_ELEMENT(RoomJoinRequests)
  QML_UNCREATABLE("given by the room details page")
};

struct RoomWebhooksForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::RoomWebhooks)
  QML_NAMED_ELEMENT(RoomWebhooks)
  QML_UNCREATABLE("given by the room details page")
};

// Uncreatable does not mean hidden: QML may still use the name for a typed property or a function
// parameter.
struct NewConversationPeopleForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::NewConversationPeople)
  QML_NAMED_ELEMENT(NewConversationPeople)
  QML_UNCREATABLE("given by the new-conversation sheet")
};

struct NewGroupDetailsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::NewGroupDetails)
  QML_NAMED_ELEMENT(NewGroupDetails)
  QML_UNCREATABLE("given by the new-conversation sheet")
};

struct SharePreviewForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::SharePreview)
  QML_NAMED_ELEMENT(SharePreview)
  QML_UNCREATABLE("given by the share screen")
};

struct ShareTargetsForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::ShareTargets)
  QML_NAMED_ELEMENT(ShareTargets)
  QML_UNCREATABLE("given by the share screen")
};

// HubRoomActions, HubRoutes and HubRowExtras are QObject children of this object and refer back to
// it, so they end with it. Their coroutines that are still running then find a null QPointer and
// leave without telling anyone.
class MessagesHubStateQml : public MessagesHubState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MessagesHubState)
 public:
  explicit MessagesHubStateQml(QObject* parent = nullptr) : MessagesHubState(parent) {}
};

class NewConversationStateQml : public NewConversationState {
  Q_OBJECT
  QML_NAMED_ELEMENT(NewConversationState)
 public:
  explicit NewConversationStateQml(QObject* parent = nullptr) : NewConversationState(parent) {}
};

// The subclass needs its own Q_OBJECT, because QML_NAMED_ELEMENT writes the element name into the
// meta-object of the class it stands in.
class RoomDetailsStateQml : public RoomDetailsState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomDetailsState)
 public:
  explicit RoomDetailsStateQml(QObject* parent = nullptr) : RoomDetailsState(parent) {}
};

class ForwardStateQml : public ForwardState {
  Q_OBJECT
  QML_NAMED_ELEMENT(ForwardState)
 public:
  explicit ForwardStateQml(QObject* parent = nullptr) : ForwardState(parent) {}
};

class ChatFinderStateQml : public ChatFinderState {
  Q_OBJECT
  QML_NAMED_ELEMENT(ChatFinderState)
 public:
  explicit ChatFinderStateQml(QObject* parent = nullptr) : ChatFinderState(parent) {}
};

class AddMembersStateQml : public AddMembersState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AddMembersState)
 public:
  explicit AddMembersStateQml(QObject* parent = nullptr) : AddMembersState(parent) {}
};

class RoomDirectorySheetStateQml : public RoomDirectorySheetState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RoomDirectorySheetState)
 public:
  explicit RoomDirectorySheetStateQml(QObject* parent = nullptr) : RoomDirectorySheetState(parent) {}
};

struct MyQuietHoursForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::MyQuietHours)
  QML_NAMED_ELEMENT(MyQuietHours)
  QML_UNCREATABLE("given by the chat settings page")
};

struct MyStyleProfileForeign {
  Q_GADGET
  QML_FOREIGN(tarn::chat::hub::MyStyleProfile)
  QML_NAMED_ELEMENT(MyStyleProfile)
  QML_UNCREATABLE("given by the chat settings page")
};

class MyChatSettingsStateQml : public MyChatSettingsState {
  Q_OBJECT
  QML_NAMED_ELEMENT(MyChatSettingsState)
 public:
  explicit MyChatSettingsStateQml(QObject* parent = nullptr) : MyChatSettingsState(parent) {}
};

class BlockedPeoplePageQml : public BlockedPeoplePage {
  Q_OBJECT
  QML_NAMED_ELEMENT(BlockedPeoplePage)
 public:
  explicit BlockedPeoplePageQml(QObject* parent = nullptr) : BlockedPeoplePage(parent) {}
};

class AdminRetentionStateQml : public AdminRetentionState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminRetentionState)
 public:
  explicit AdminRetentionStateQml(QObject* parent = nullptr) : AdminRetentionState(parent) {}
};

class ChatArchivesStateQml : public ChatArchivesState {
  Q_OBJECT
  QML_NAMED_ELEMENT(ChatArchivesState)
 public:
  explicit ChatArchivesStateQml(QObject* parent = nullptr) : ChatArchivesState(parent) {}
};

class FileDropStateQml : public FileDropState {
  Q_OBJECT
  QML_NAMED_ELEMENT(FileDropState)
 public:
  explicit FileDropStateQml(QObject* parent = nullptr) : FileDropState(parent) {}
};

class ShareContactSheetStateQml : public ShareContactSheetState {
  Q_OBJECT
  QML_NAMED_ELEMENT(ShareContactSheetState)
 public:
  explicit ShareContactSheetStateQml(QObject* parent = nullptr) : ShareContactSheetState(parent) {}
};

class DriveFilePickerStateQml : public DriveFilePickerState {
  Q_OBJECT
  QML_NAMED_ELEMENT(DriveFilePickerState)
 public:
  explicit DriveFilePickerStateQml(QObject* parent = nullptr) : DriveFilePickerState(parent) {}
};

class EmailSheetStateQml : public EmailSheetState {
  Q_OBJECT
  QML_NAMED_ELEMENT(EmailSheetState)
 public:
  explicit EmailSheetStateQml(QObject* parent = nullptr) : EmailSheetState(parent) {}
};

class GoogleConnectStateQml : public GoogleConnectState {
  Q_OBJECT
  QML_NAMED_ELEMENT(GoogleConnectState)
 public:
  explicit GoogleConnectStateQml(QObject* parent = nullptr) : GoogleConnectState(parent) {}
};

// Element names have to stay unique within the QML module, so a new state needs a name that no
// other wrapper has taken.
class GoogleAccountStateQml : public GoogleAccountState {
  Q_OBJECT
  QML_NAMED_ELEMENT(GoogleAccountState)
 public:
  explicit GoogleAccountStateQml(QObject* parent = nullptr) : GoogleAccountState(parent) {}
};

}  // namespace tarn::chat::hub

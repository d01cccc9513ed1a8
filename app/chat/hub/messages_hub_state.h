#pragma once
// The kept state of the messages hub: the chosen filter, the search, the archived block, and
// the rows the list shows, rebuilt from the three sources (SMS threads, inbox conversations,
// chat rooms) on every change of them, of the colleague names or of the texts.
//
// rows: one keyed model of the whole list body, sections included: the archived toggle
// ("toggle"), section headings ("heading"), conversations ("row", keyed "row-<source>-<id>"),
// and gaps. Its changes reach the view as inserted, removed, moved and changed rows, so a
// realtime change of one room touches only that room's row (and moves it when its time moved).
// Texts come from the view's text function (setTextSource), asked once per key per rebuild.
// Threading: event loop only.

#include "app/chat/hub/chat_finder_state.h"
#include "app/chat/hub/hub_items.h"
#include "app/chat/hub/hub_room_actions.h"
#include "app/chat/hub/hub_row_builder.h"
#include "app/chat/hub/hub_sources.h"
#include "app/chat/model/chat_rooms.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/QJSValue>

#include <memory>
#include <optional>

namespace tarn::chat::hub {

// What the hub shows that outlives one instance of its screen (the home screen builds its
// sections anew when the window's layout changes): filter, search, the archived block, the open
// room and the open sheet. Per account.
struct HubMemory {
  MessageFilter filter = MessageFilter::all;
  QString query;
  bool archivedOpen = false;
  QString openRoomId;
  QString openRoomTitle;
  QString sheet;
  QString sheetRoomId;  // the room a room sheet (menu, mute, confirmation) is about
  bool operator==(const HubMemory&) const = default;
};
extern const platform::StateProvider<HubMemory> hubMemoryProvider;

// The three sources as the hub last heard them.
struct HubSourceLists {
  HubSourceList sms;
  HubSourceList inbox;
  HubSourceList rooms;
  std::optional<bool> smsNumbers;  // whether the user may send texts from a number (none while unknown)
};

class HubMarkRead;
class HubNavigation;
class HubRowExtras;
class HubRoutes;
class HubSourceStatus;

class MessagesHubState : public platform::ViewModel {
  Q_OBJECT
  Q_MOC_INCLUDE("app/chat/hub/hub_mark_read.h")
  Q_MOC_INCLUDE("app/chat/hub/hub_navigation.h")
  Q_MOC_INCLUDE("app/chat/hub/hub_routes.h")
  Q_MOC_INCLUDE("app/chat/hub/hub_row_extras.h")
  Q_MOC_INCLUDE("app/chat/hub/hub_source_status.h")
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  Q_PROPERTY(tarn::chat::hub::HubRoomActions* roomActions READ roomActions CONSTANT)
  // The open sheet, the room beside the list and what the hub keeps across its instances.
  Q_PROPERTY(tarn::chat::hub::HubNavigation* navigation READ navigation CONSTANT)
  // The rows' pictures, photos and kept texts, asked for as rows need them.
  Q_PROPERTY(tarn::chat::hub::HubRowExtras* extras READ extras CONSTANT)
  // How the three sources stand: loading, failed (with their notices), more to read.
  Q_PROPERTY(tarn::chat::hub::HubSourceStatus* sources READ sources CONSTANT)
  // Where the rows and the menu entries lead.
  Q_PROPERTY(tarn::chat::hub::HubRoutes* routes READ routes CONSTANT)
  Q_PROPERTY(QString filter READ filter NOTIFY changed)
  Q_PROPERTY(QString effectiveFilter READ effectiveFilterName NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
  Q_PROPERTY(bool archivedOpen READ archivedOpen NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  Q_PROPERTY(int listedCount READ listedCount NOTIFY changed)
  Q_PROPERTY(int unreadRooms READ unreadRooms NOTIFY changed)
  Q_PROPERTY(QString emptyKey READ emptyKey NOTIFY changed)
  // "Mark all as read": whether it runs, and its end as a text to toast.
  Q_PROPERTY(tarn::chat::hub::HubMarkRead* markRead READ markRead CONSTANT)
  Q_PROPERTY(bool showArchives READ showArchives NOTIFY changed)
  // The message search of the search field (2 characters or more, all rooms) and whether its
  // section shows: while it runs, after it failed, or with hits.
  Q_PROPERTY(QObject* hits READ hitsObject CONSTANT)
  Q_PROPERTY(bool hitsShown READ hitsShown NOTIFY changed)

 public:
  explicit MessagesHubState(QObject* parent = nullptr);
  ~MessagesHubState() override;

  const platform::KeyedListModel<HubRow>& rows() const { return *rows_; }
  QObject* rowsObject() { return rows_.get(); }
  QString filter() const { return memberName(filter_); }
  MessageFilter filterChoice() const { return filter_; }
  QString effectiveFilterName() const { return memberName(effective()); }
  QString query() const { return query_; }
  void setQuery(const QString& text);
  bool archivedOpen() const { return archivedOpen_; }
  int count() const { return rows_->size(); }
  int listedCount() const { return listed_; }
  int unreadRooms() const { return unreadRooms_; }
  QString emptyKey() const;
  HubMarkRead* markRead() const { return markRead_; }
  bool showArchives() const { return showArchives_; }
  ChatFinderState* hits() { return hits_.get(); }
  HubRoomActions* roomActions() const { return roomActions_; }
  HubNavigation* navigation() const { return navigation_; }
  HubRowExtras* extras() const { return extras_; }
  HubSourceStatus* sources() const { return sources_; }
  HubRoutes* routes() const { return routes_; }
  // What the parts read: whether the hub runs, a listed room by its id, and the sources.
  bool started() const { return started_; }
  const ChatRoom* roomById(const QString& roomId) const;
  const HubSourceLists& sourceLists() const { return lists_; }
  QObject* hitsObject() { return hits_.get(); }
  bool hitsShown() const;

  // The view's text function: (key, args) -> text; set again when the texts change.
  Q_INVOKABLE void setTextSource(const QJSValue& lookup);
  Q_INVOKABLE void start();
  Q_INVOKABLE void setFilter(const QString& name);
  Q_INVOKABLE void toggleArchived();
  Q_INVOKABLE void openArchived();
  // The room a new conversation opened: the list's head is fetched again.
  Q_INVOKABLE void roomOpened(const QString& roomId);

 signals:
  void changed();
  void queryChanged();
  // A room-list action ended: its outcome's name, and a text key to toast ("" for none).
  void roomActionDone(const QString& roomId, const QString& outcome, const QString& textKey);
  // The room shown beside the list is no longer the user's (left, deleted): its pane closes.
  void openRoomGone(const QString& roomId);

 private:
  MessageFilter effective() const;
  void rebuild();
  void searchMessages();

  std::unique_ptr<platform::KeyedListModel<HubRow>> rows_;
  std::unique_ptr<ChatFinderState> hits_;
  HubRoomActions* roomActions_ = nullptr;
  HubNavigation* navigation_ = nullptr;
  HubRowExtras* extras_ = nullptr;
  HubSourceStatus* sources_ = nullptr;
  HubRoutes* routes_ = nullptr;
  HubMarkRead* markRead_ = nullptr;
  HubRowBuilder rowBuilder_;
  bool started_ = false;
  MessageFilter filter_ = MessageFilter::all;
  QString query_;
  bool archivedOpen_ = false;
  bool showArchives_ = false;
  int listed_ = 0;
  int unreadRooms_ = 0;
  HubSourceLists lists_;
  ListedRooms roomIds_;
};

}  // namespace tarn::chat::hub

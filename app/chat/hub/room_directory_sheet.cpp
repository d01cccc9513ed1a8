/*
 * Shows the room directory as list rows and turns taps back into service calls. start() creates
 * the shared directory state and begins the load; the loaded callback and runAction() both end in
 * rebuild(), which refreshes the rows and the error text and emits changed. A join that needs a
 * note suspends in askNote() until answerNote() or cancelNote() emits noteAnswered. Once closed_
 * is set, results that still arrive no longer choose a room or raise a toast.
 */
#include "app/chat/hub/room_directory_sheet.h"
#include "app/platform/async/handled_failure.h"

#include "app/chat/model/chat_error_keys.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/next_signal.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>

#include <QCoro/QCoroTask>

namespace tarn::chat::hub {

namespace {

QVariantMap piece(const char* key, const QVariantMap& args = {}) {
  return {{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("args"), args}};
}

// Any other channel value falls back to the room's stored name, even when nameIsDefault is set.
bool namedSystemRoom(const std::optional<QString>& channel) {
  return channel && (*channel == u"whats_new" || *channel == u"general" || *channel == u"announcements");
}

}  // namespace

// Yields nullopt when the question is cancelled or the sheet has closed, but an empty string when
// a blank note is sent: "  hi " gives "hi", "   " gives "". Callers must keep the two apart.
QCoro::Task<std::optional<QString>> RoomDirectorySheetState::askNote(QPointer<RoomDirectorySheetState> self) {
  if (!self || self->closed_) co_return std::nullopt;
  // Set before the wait, because answerNote() and cancelNote() emit only while this is true, and
  // act() refuses new actions meanwhile.
  self->askingNote_ = true;
  emit self->changed();
  const std::optional<std::tuple<bool, QString>> answer =
      co_await platform::nextSignal(self.data(), &RoomDirectorySheetState::noteAnswered);
  // The sheet may have been destroyed during the wait, so self is tested again before its members
  // are touched.
  if (!self || !answer) co_return std::nullopt;
  self->askingNote_ = false;
  emit self->changed();
  if (!std::get<0>(*answer)) co_return std::nullopt;
  co_return std::get<1>(*answer).trimmed();
}

// Builds a row from its arguments alone. A public "general" room with its default name and 12
// members, not pending, gets an empty title, titleKey "app.chat_x.system_general", and the
// subtitle pieces system, visibility_public and member_count with count 12.
DirectoryRowView directoryRowView(const DirectoryRoom& room, bool pending, DirectoryRowAction action, bool busy) {
  DirectoryRowView v;
  v.key = QStringLiteral("chat-directory-") + room.roomId;
  v.roomId = room.roomId;
  // Both conditions matter: a system room that was renamed shows its own name instead of the
  // translated title.
  if (room.nameIsDefault && namedSystemRoom(room.systemChannel))
    v.titleKey = QStringLiteral("app.chat_x.system_") + *room.systemChannel;
  else
    v.title = room.name;
  if (room.systemChannel) v.subtitle.append(piece("app.chat_x.system"));
  v.subtitle.append(piece(room.visibility == u"public" ? "app.chat_x.visibility_public" : "app.chat_x.join_requests"));
  v.announcement = room.roomType == u"announcement";
  if (v.announcement) v.subtitle.append(piece("app.chat_groups.only_admins_post"));
  v.subtitle.append(piece("app.chat_x.member_count", {{QStringLiteral("count"), room.memberCount}}));
  // Membership wins over a pending request, so a joined room never shows the pending text.
  if (pending && !room.joined) v.subtitle.append(piece("app.chat_x.request_pending"));
  if (!room.description.isEmpty()) v.subtitle.append(QVariantMap{{QStringLiteral("text"), room.description}});
  switch (action) {
    case DirectoryRowAction::open:
      v.action = QStringLiteral("open");
      v.actionLabelKey = QStringLiteral("app.chat_x.open_room");
      v.actionVariant = QStringLiteral("secondary");
      v.actionKey = QStringLiteral("chat-directory-open-") + room.roomId;
      break;
    case DirectoryRowAction::join:
      v.action = QStringLiteral("join");
      v.actionLabelKey = QStringLiteral("app.chat_x.join");
      v.actionVariant = QStringLiteral("primary");
      v.actionKey = QStringLiteral("chat-directory-join-") + room.roomId;
      break;
    case DirectoryRowAction::cancelRequest:
      v.action = QStringLiteral("cancel");
      v.actionLabelKey = QStringLiteral("app.chat_x.request_cancel");
      v.actionVariant = QStringLiteral("ghost");
      v.actionKey = QStringLiteral("chat-directory-cancel-") + room.roomId;
      break;
    case DirectoryRowAction::requestJoin:
      v.action = QStringLiteral("request");
      v.actionLabelKey = QStringLiteral("app.chat_x.request_join");
      v.actionVariant = QStringLiteral("secondary");
      v.actionKey = QStringLiteral("chat-directory-request-") + room.roomId;
      break;
  }
  // Opening a joined room sends nothing, so it is never held back.
  v.busy = busy && action != DirectoryRowAction::open;
  return v;
}

// A null error gives an empty key, which is how rebuild() clears an earlier failure. The outdated
// case is tested first and drops the detail; exceptions other than ChatError get the general
// browse text with no detail.
DirectoryErrorText directoryErrorText(const std::exception_ptr& error, bool english) {
  if (!error) return {};
  if (const auto* e = platform::errorAs<ChatError>(error)) {
    if (e->outdated) return {QStringLiteral("app.pbxupdate.needed"), {}};
    const bool append = english && e->detail && !e->detail->isEmpty();
    return {QStringLiteral("app.chat_groups.err_browse"), append ? *e->detail : QString()};
  }
  return {QStringLiteral("app.chat_groups.err_browse"), {}};
}

// The first lambda supplies each row's identity in the list model, built from the room id, so ids
// have to be unique within one list.
RoomDirectorySheetState::RoomDirectorySheetState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<DirectoryRowView>>(
          [](const DirectoryRowView& r) { return r.key; },
          std::vector<platform::ListRole<DirectoryRowView>>{
              platform::listRole("rowKey", &DirectoryRowView::key),
              platform::listRole("roomId", &DirectoryRowView::roomId),
              platform::listRole("title", &DirectoryRowView::title),
              platform::listRole("titleKey", &DirectoryRowView::titleKey),
              platform::listRole("subtitle", &DirectoryRowView::subtitle),
              platform::listRole("announcement", &DirectoryRowView::announcement),
              platform::listRole("action", &DirectoryRowView::action),
              platform::listRole("actionLabelKey", &DirectoryRowView::actionLabelKey),
              platform::listRole("actionVariant", &DirectoryRowView::actionVariant),
              platform::listRole("actionKey", &DirectoryRowView::actionKey),
              platform::listRole("busy", &DirectoryRowView::busy)})) {}

RoomDirectorySheetState::~RoomDirectorySheetState() {
  *alive_ = false;
  // A running action holds its own reference to the directory, which can therefore outlive the
  // sheet; releasing directory_ would not be enough to end it.
  if (directory_) directory_->dispose();
}

QString RoomDirectorySheetState::query() const { return directory_ ? directory_->query() : QString(); }

// Text set before start() is dropped, since there is no directory to hold it. The equality test
// keeps a write of the same text from emitting changed again.
void RoomDirectorySheetState::setQuery(const QString& text) {
  if (!directory_ || text == directory_->query()) return;
  directory_->setQuery(text);
  emit changed();
}

// Repeated calls do nothing. The callbacks capture a QPointer rather than this because the
// directory they are stored in can outlive the sheet.
void RoomDirectorySheetState::start() {
  if (directory_) return;
  RoomDirectoryState::Deps deps = RoomDirectoryState::depsFrom(container());
  QPointer<RoomDirectorySheetState> self(this);
  deps.loaded = [self] {
    if (self) self->rebuild();
  };
  deps.openRoom = [self](const QString& roomId) {
    if (self && !self->closed_) emit self->chosen(roomId);
  };
  deps.askNote = [self] { return askNote(self); };
  directory_ = RoomDirectoryState::create(std::move(deps));
  rebuild();
  platform::detach(directory_->load(), QStringLiteral("chat directory"));
}

void RoomDirectorySheetState::submit() {
  if (directory_) platform::detach(directory_->load(), QStringLiteral("chat directory"));
}

void RoomDirectorySheetState::runAction(QCoro::Task<void> task) {
  // QCoro tasks start eagerly, so the action has already run to its first suspension by now, and
  // this rebuild can show the busy state it set.
  rebuild();
  std::weak_ptr<bool> alive = alive_;
  // Everything is passed as a parameter because a coroutine copies its parameters into its frame,
  // while captures would die with this local lambda. The directory reference keeps actionError()
  // readable after the wait.
  auto run = [](QCoro::Task<void> t, QPointer<RoomDirectorySheetState> self, std::weak_ptr<bool> alive,
                std::shared_ptr<RoomDirectoryState> directory) -> QCoro::Task<void> {
    co_await std::move(t);
    if (alive.expired() || !self || self->closed_) co_return;
    self->rebuild();
    if (const auto& error = directory->actionError()) emit self->toast(chatErrorKey(*error));
  };
  platform::detach(run(std::move(task), QPointer(this), alive, directory_), QStringLiteral("chat directory action"));
}

// A tap is ignored before the rooms are loaded, while some room is busy or while the note question
// is open. An id that is not in the list does nothing.
void RoomDirectorySheetState::act(const QString& roomId) {
  if (!directory_ || !directory_->rooms() || directory_->busyRoomId() || askingNote_) return;
  for (const DirectoryRoom& room : *directory_->rooms()) {
    if (room.roomId != roomId) continue;
    // The action is worked out again from the directory's current state, so it does not depend on
    // the action string the row was drawn with.
    switch (directory_->actionFor(room)) {
      case DirectoryRowAction::open:
        emit chosen(roomId);
        return;
      case DirectoryRowAction::join:
        runAction(directory_->join(room));
        return;
      case DirectoryRowAction::cancelRequest:
        runAction(directory_->cancelRequest(room));
        return;
      case DirectoryRowAction::requestJoin:
        runAction(directory_->requestJoin(room));
        return;
    }
  }
}

void RoomDirectorySheetState::answerNote(const QString& note) {
  if (askingNote_) emit noteAnswered(true, note);
}

void RoomDirectorySheetState::cancelNote() {
  if (askingNote_) emit noteAnswered(false, QString());
}

// closed_ is set first so that nothing resumed by the cancel can still choose a room. The cancel
// ends a note question that would otherwise stay waiting, and only then is the directory disposed.
void RoomDirectorySheetState::close() {
  if (closed_) return;
  closed_ = true;
  cancelNote();
  if (directory_) directory_->dispose();
}

// Before the first load there are no rooms, so the list is set to empty. At most the room whose id
// equals busyRoomId() is drawn busy.
void RoomDirectorySheetState::rebuild() {
  QList<DirectoryRowView> rows;
  if (directory_ && directory_->rooms()) {
    const std::optional<QString>& busy = directory_->busyRoomId();
    for (const DirectoryRoom& room : *directory_->rooms())
      rows.append(
          directoryRowView(room, directory_->pending(room), directory_->actionFor(room), busy && *busy == room.roomId));
  }
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError&) {
    // A repeated room id: the rows stay as they were.
  }
  const QString tag = QLocale().bcp47Name();
  // Worked out on each rebuild, so the text disappears once loadError() is null. It runs, and
  // changed is emitted, even when the rows were refused above.
  error_ = directory_ ? directoryErrorText(directory_->loadError(), isEnglishLocaleTag(tag)) : DirectoryErrorText{};
  emit changed();
}

}  // namespace tarn::chat::hub

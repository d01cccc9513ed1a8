#include "app/chat/room/chat_room_screen.h"
#include "app/platform/async/handled_failure.h"

#include "app/call/phone/call_placer.h"
#include "app/chat/composer/composer_rules.h"
#include "app/chat/hub/room_list_actions.h"
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/message/gif_view.h"
#include "app/chat/message/message_bubble.h"
#include "app/chat/message/message_text.h"
#include "app/chat/message/reactors_sheet.h"
#include "app/chat/message/room_banners.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/model/chat_events.h"
#include "app/chat/model/chat_hooks.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/draft_store.h"
#include "app/chat/model/message_list.h"
#include "app/chat/model/pending_jump.h"
#include "app/chat/public/chat_collab_service.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/room/collab_lists.h"
#include "app/chat/room/emoji_picker_state.h"
#include "app/chat/room/heard_voice.h"
#include "app/chat/room/image_prep.h"
#include "app/chat/room/media_send.h"
#include "app/chat/room/room_collab.h"
#include "app/chat/room/room_extras_api.h"
#include "app/chat/room/sticker_favourites.h"
#include "app/chat/service/chat_images.h"
#include "app/chat/service/chat_room_state.h"
#include "app/chat/service/e2e/e2e_session.h"
#include "app/chat/service/message_actions.h"
#include "app/chat/service/thread_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/l10n/localizer.h"
#include "app/core/offline/media_cache.h"
#include "app/core/state/me_profile_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/crypto/crypto.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>

#include <algorithm>
#include <utility>

namespace tarn::chat {

namespace {

constexpr int kMaxJumpPages = 40;
constexpr int kHighlightMs = 1200;
// The largest file the room reads and sends.
constexpr qint64 kMaxAttachmentFileBytes = 16'777'216;

platform::KeyedListModel<RoomRow>* makeRows(QObject* parent) {
  using platform::listRole;
  return new platform::KeyedListModel<RoomRow>([](const RoomRow& r) { return r.key; },
                                               {listRole("rowKey", &RoomRow::key),
                                                listRole("messageId", &RoomRow::id),
                                                listRole("seq", &RoomRow::seq),
                                                listRole("text", &RoomRow::text),
                                                listRole("textKey", &RoomRow::textKey),
                                                listRole("senderName", &RoomRow::senderName),
                                                listRole("mine", &RoomRow::mine),
                                                listRole("time", &RoomRow::time),
                                                listRole("dayKey", &RoomRow::dayKey),
                                                listRole("dayText", &RoomRow::dayText),
                                                listRole("unreadDivider", &RoomRow::unreadDivider),
                                                listRole("delivery", &RoomRow::delivery),
                                                listRole("run", &RoomRow::run),
                                                listRole("edited", &RoomRow::edited),
                                                listRole("deleted", &RoomRow::deleted),
                                                listRole("encrypted", &RoomRow::encrypted),
                                                listRole("keyNotices", &RoomRow::keyNotices),
                                                listRole("keyNoticesAfter", &RoomRow::keyNoticesAfter),
                                                listRole("quoteId", &RoomRow::quoteId),
                                                listRole("quoteName", &RoomRow::quoteName),
                                                listRole("quoteText", &RoomRow::quoteText),
                                                listRole("quoteKey", &RoomRow::quoteKey),
                                                listRole("reactions", &RoomRow::reactions),
                                                listRole("myReactions", &RoomRow::myReactions),
                                                listRole("replyCount", &RoomRow::replyCount),
                                                listRole("mentionsMe", &RoomRow::mentionsMe),
                                                listRole("attachmentId", &RoomRow::attachmentId),
                                                listRole("attachmentKind", &RoomRow::attachmentKind),
                                                listRole("attachmentName", &RoomRow::attachmentName),
                                                listRole("highlighted", &RoomRow::highlighted),
                                                listRole("duration", &RoomRow::duration),
                                                listRole("heard", &RoomRow::heard),
                                                listRole("imageSource", &RoomRow::imageSource),
                                                listRole("bubble", &RoomRow::bubble),
                                                listRole("album", &RoomRow::album),
                                                listRole("transcript", &RoomRow::transcript),
                                                listRole("transcriptStatus", &RoomRow::transcriptStatus),
                                                listRole("hasLocation", &RoomRow::hasLocation),
                                                listRole("lat", &RoomRow::lat),
                                                listRole("lon", &RoomRow::lon),
                                                listRole("locationLabel", &RoomRow::locationLabel),
                                                platform::ListRole<RoomRow>{"waveform",
                                                                            [](const RoomRow& r) {
                                                                              QVariantList bars;
                                                                              for (const int b : r.waveform)
                                                                                bars.append(b);
                                                                              return QVariant(bars);
                                                                            }}},
                                               parent);
}

QString errorKeyOf(const ChatError& e) {
  switch (e.kind) {
    case ChatErrorKind::busy:
      return QStringLiteral("app.chat.err.busy");
    case ChatErrorKind::forbidden:
      return QStringLiteral("app.chat.err.forbidden");
    default:
      return QStringLiteral("app.chat.err.generic");
  }
}

// The "@query" that ends at the caret: the position of its "@", or -1.
int mentionStart(const QString& text, int caret) {
  caret = std::clamp(caret, 0, int(text.size()));
  for (int i = caret - 1; i >= 0; --i) {
    const QChar c = text.at(i);
    if (c == u'@') return (i == 0 || text.at(i - 1).isSpace()) ? i : -1;
    if (c.isSpace()) return -1;
  }
  return -1;
}

}  // namespace

ChatRoomScreen::ChatRoomScreen(QObject* parent)
    : ViewModel(parent),
      rows_(makeRows(nullptr)),
      threadRows_(makeRows(nullptr)),
      recorder_(std::make_unique<VoiceRecorder>()),
      player_(std::make_unique<VoicePlayer>()) {
  voiceTick_.setInterval(250);
  connect(&voiceTick_, &QTimer::timeout, this, &ChatRoomScreen::voiceChanged);
  stickyHide_.setSingleShot(true);
  stickyHide_.setInterval(1400);
  connect(&stickyHide_, &QTimer::timeout, this, [this] {
    if (!stickyDayShown_) return;
    stickyDayShown_ = false;
    emit stickyDayChanged();
  });
  connect(recorder_.get(), &VoiceRecorder::levelsChanged, this, &ChatRoomScreen::voiceChanged);
  playTick_.setInterval(250);
  connect(&playTick_, &QTimer::timeout, this, &ChatRoomScreen::voicePositionChanged);
  connect(player_.get(), &VoicePlayer::playingChanged, this, [this] {
    if (!player_->playing().isEmpty() && !player_->paused())
      playTick_.start();
    else
      playTick_.stop();
    emit voiceChanged();
    emit voicePositionChanged();
  });
  connect(player_.get(), &VoicePlayer::seeked, this, [this] {
    emit voiceChanged();
    emit voicePositionChanged();
  });
  connect(recorder_.get(), &VoiceRecorder::finished, this, [this](std::optional<VoiceClip> clip) {
    voiceTick_.stop();
    emit voiceChanged();
    if (clip) platform::detach(runVoiceUpload(std::move(*clip)), QStringLiteral("chat voice message"));
  });
  connect(recorder_.get(), &VoiceRecorder::failed, this, [this](const QString& key) {
    noticeKey_ = key;
    emit changed();
  });
  highlightTimer_.setSingleShot(true);
  highlightTimer_.setInterval(kHighlightMs);
  connect(&highlightTimer_, &QTimer::timeout, this, [this] {
    highlightId_.clear();
    rebuild();
  });
}

ChatRoomScreen::~ChatRoomScreen() { end(); }

void ChatRoomScreen::start(const QString& roomId) {
  if (roomId.isEmpty() || roomId == roomId_) return;
  end();
  ended_ = false;
  roomId_ = roomId;
  composerText_.clear();
  draftReply_.reset();
  emit started();
  platform::detach(open(roomId), QStringLiteral("chat room screen"));
  platform::detach(loadChatDeleteWindow(), QStringLiteral("chat room delete window"));
}

QCoro::Task<void> ChatRoomScreen::loadChatDeleteWindow() {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  try {
    QCoro::Task<int> loading = contacts::chatDeleteWindowHours(api);
    const int hours = co_await std::move(loading);
    if (!alive) co_return;
    deleteWindowHours_ = hours;
    emit selectionChanged();
  } catch (const std::exception&) {
    // The screen keeps the window it has.
  }
}

QCoro::Task<void> ChatRoomScreen::open(QString roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  platform::ProviderContainer* c = &container();
  std::shared_ptr<core::ApiClient> api = c->read(core::apiClientProvider);
  QString me;
  try {
    QCoro::Task<QString> asking = api->group<RoomExtrasApi>().myUserId();
    me = co_await std::move(asking);
  } catch (const std::exception& e) {
    if (!alive) co_return;
    qWarning().noquote() << "[chat room] the signed-in user is not known:" << e.what();
    startError_ = QStringLiteral("app.chat.load_failed");
    emit changed();
    co_return;
  }
  if (!alive || ended_ || roomId != roomId_) co_return;
  myUserId_ = me;
  ChatRoomDeps deps = chatRoomDepsFrom(*c, me, platform::systemClock());
  deps.changed = [this, alive] {
    if (alive) scheduleRebuild();
  };
  deps.settled = [this, alive](const QString& clientId, const QString& serverId) {
    if (!alive) return;
    rowKeys_.insert(serverId, rowKeys_.value(localId(clientId), localId(clientId)));
    if (const ChatMessage* sent = messageById(serverId)) tellOutOfOffice(*sent);
  };
  // Who types here is the typing holder's, which the room list fills from the chat events; the
  // list is held while the room is open so that the holder follows them.
  roomList_ =
      c->listen(platform::select(chatRoomsProvider, [](const ChatRoomsState&) { return true; }), [](const bool&) {});
  typingIds_ = c->readNotifier(roomTypingProvider).activeTypers(roomId);
  typingWatch_ =
      c->listen(platform::select(roomTypingProvider, [roomId](const RoomTyping& t) { return t.value(roomId); }),
                [this, alive, c, roomId](const QMap<QString, platform::Millis>&) {
                  if (!alive) return;
                  typingIds_ = c->readNotifier(roomTypingProvider).activeTypers(roomId);
                  scheduleRebuild();
                });
  pinsWatch_ = c->listen(
      pinnedIdsProvider(roomId),
      [this, alive](const platform::AsyncValue<QStringList>& pins) {
        if (!alive || !pins.hasValue() || pins.isLoading()) return;
        serverPins_ = pins.value();
        scheduleRebuild();
      },
      platform::ListenOptions{.fireImmediately = true,
                              .onError = [](std::exception_ptr) { /* the room's own pin stands in */ }});
  if (!watchingJumps_) {
    watchingJumps_ = true;
    watch(pendingJumpProvider, [this](const std::optional<PendingJump>& jump) {
      if (jump && jump->roomId == roomId_) scheduleRebuild();
    });
  }
  state_ = ChatRoomState::create(roomId, std::move(deps));
  state_->open();
  rebuild();
  platform::detach(restoreDraft(roomId), QStringLiteral("chat room draft"));
  platform::detach(loadHeard(), QStringLiteral("chat heard voice messages"));
}

void ChatRoomScreen::end() {
  ended_ = true;
  typingWatch_.cancel();
  pinsWatch_.cancel();
  serverPins_.reset();
  seenPinHead_.reset();
  roomList_.cancel();
  roomKeys_.cancel();
  keyChangesAsked_ = false;
  keyChanges_.clear();
  holdsGroup_.reset();
  if (thread_) thread_->dispose();
  thread_.reset();
  peerPresence_.reset();
  pollActions_.reset();
  selected_.clear();
  callUnavailable_ = false;
  if (state_) {
    state_->dispose();
    state_.reset();
  }
}

bool ChatRoomScreen::loading() const { return state_ ? state_->loading() && !state_->loaded() : startError_.isEmpty(); }
bool ChatRoomScreen::loaded() const { return state_ && state_->loaded(); }
bool ChatRoomScreen::hasOlder() const { return state_ && state_->hasOlder(); }

QString ChatRoomScreen::loadErrorKey() const {
  if (!startError_.isEmpty()) return startError_;
  return state_ && state_->loadError() && !state_->loaded() ? QStringLiteral("app.chat.load_failed") : QString();
}

QString ChatRoomScreen::sendErrorKey() const {
  if (mediaError_) return mediaError_->key;
  if (actionError_) return errorKeyOf(*actionError_);
  return state_ && state_->lastSendError() ? errorKeyOf(*state_->lastSendError()) : QString();
}

const ChatMessage* ChatRoomScreen::messageById(const QString& id) const {
  if (!state_) return nullptr;
  for (const ChatMessage& m : state_->messages())
    if (m.id == id) return &m;
  return nullptr;
}

QString ChatRoomScreen::textOf(const QString& id) const {
  const int row = rows_->indexOf(rowKeys_.value(id, id));
  return row < 0 ? QString() : rows_->at(row).text;
}

QString ChatRoomScreen::replyName() const {
  const int row = rows_->indexOf(rowKeys_.value(replyId_, replyId_));
  if (row >= 0) return rows_->at(row).senderName;
  // A restored draft's target further up than the loaded messages: its sender by the members.
  if (draftReply_ && draftReply_->id == replyId_ && state_ && state_->detail())
    for (const ChatMember& m : state_->detail()->members)
      if (m.userId == draftReply_->senderUserId.value_or(QString())) return m.displayName;
  return {};
}

// The composer's one-line preview of the message answered (never cut inside a character).
QString ChatRoomScreen::replyText() const {
  const ChatMessage* m = messageById(replyId_);
  if (!m && draftReply_ && draftReply_->id == replyId_) m = &*draftReply_;
  if (!m) return textOf(replyId_);
  return messagePreviewText(*m, state_ ? state_->plaintextOf(m->id) : std::nullopt);
}

int ChatRoomScreen::rowOf(const QString& id) const { return rows_->indexOf(rowKeys_.value(id, id)); }

void ChatRoomScreen::scheduleRebuild() {
  if (rebuildQueued_) return;
  rebuildQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    if (rebuildQueued_) rebuild();
  });
}

void ChatRoomScreen::rebuild() {
  rebuildQueued_ = false;
  if (!state_) {
    emit changed();
    return;
  }
  // A message picked elsewhere (the chat finder) for this room: jumped to once it is loaded.
  if (state_->loaded())
    if (const std::optional<PendingJump> jump = takePendingJump(container(), roomId_)) jumpTo(jump->messageId);
  if (state_->loaded() && !threadOnLoad_.isEmpty())
    platform::detach(runJump(std::exchange(threadOnLoad_, {}), true), QStringLiteral("chat thread jump"));
  // The room's header: the list's entry, else the detail's room.
  std::optional<ChatRoom> room;
  const ChatRoomsState list = container().read(chatRoomsProvider);
  if (const int at = list.indexOf(roomId_); at >= 0) room = list.rooms.at(at);
  if (!room && state_->detail()) room = state_->detail()->room;
  if (room) {
    title_ = room->name;
    groupLike_ = room->kind != u"direct";
    direct_ = room->kind == u"direct";
    peerUserId_ = room->peerUserId;
    archived_ = room->archivedAt.has_value();
    mayPost_ = room->canPost && !archived_;
    // The detail is read again after a change; the list's entry may still be the older one.
    const ChatRoom& latest = state_->detail() ? state_->detail()->room : *room;
    mayChangeMentionRule_ =
        latest.kind == u"group" && (latest.myRole == u"owner" || latest.myRole == u"admin" || latest.canManage);
    mentionRule_ = latest.mentionPolicy.value_or(QStringLiteral("company"));
  }
  rebuildBanners(room);
  subtitle_.clear();
  const QStringList names = typers();
  typingKey_ = names.isEmpty()     ? QString()
               : names.size() == 1 ? QStringLiteral("app.chat.typing_one")
                                   : QStringLiteral("app.chat.typing_many");
  typingNames_ = names.join(QStringLiteral(", "));
  createdLine_.clear();
  if (!state_->hasOlder())
    if (const std::optional<HeaderLine> created = createdByLine(state_->detail(), myUserId_))
      createdLine_ = {{QStringLiteral("kind"), QStringLiteral("member")},
                      {QStringLiteral("text"),
                       QVariantMap{{QStringLiteral("key"), created->key}, {QStringLiteral("args"), created->args}}}};
  subtitleLine_.reset();
  if (direct_) {
    const QLocale locale;
    subtitleLine_ = presenceLine(
        peerPresence_, core::nowFor(*this),
        [&locale](const QDateTime& t) { return locale.toString(t.date(), QLocale::ShortFormat); },
        [&locale](const QDateTime& t) { return locale.toString(t.time(), QLocale::ShortFormat); });
  } else if (room && room->kind == u"group" && state_->detail() && !state_->detail()->members.isEmpty()) {
    subtitle_ = membersLine(state_->detail()->members, myUserId_, youText_, separatorText_);
  }

  RoomRowInputs in;
  in.messages = state_->visibleMessages();
  for (const PendingChatMessage& p : state_->pending())
    if (p.failed) in.failedIds.insert(localId(p.clientId));
  for (const ChatMessage& m : failedUploadMessages()) {
    in.messages.append(m);
    in.failedIds.insert(m.id);
  }
  const QHash<QString, QString> echoes = state_->matchPendingEchoes();
  for (auto it = echoes.constBegin(); it != echoes.constEnd(); ++it)
    if (!rowKeys_.contains(it.value())) rowKeys_.insert(it.value(), localId(it.key()));
  in.detail = state_->detail();
  in.myUserId = myUserId_;
  // Opened by its route before the room list has loaded: the first detail's read mark.
  if (!readAtOpen_ && state_->detail()) readAtOpen_ = state_->detail()->room.myLastReadSeq;
  in.lastReadSeqAtOpen = state_->lastReadSeqAtOpen() ? state_->lastReadSeqAtOpen() : readAtOpen_;
  std::weak_ptr<ChatRoomState> weak = state_;
  in.plaintext = [weak](const QString& id) -> std::optional<QString> {
    auto s = weak.lock();
    return s ? s->plaintextOf(id) : std::nullopt;
  };
  in.senderMismatch = [weak](const QString& id) {
    auto s = weak.lock();
    return s && s->senderMismatch(id);
  };
  in.keys = rowKeys_;
  in.highlightId = highlightId_;
  in.today = core::nowFor(*this).date();
  in.heard = QSet<QString>(heard_.cbegin(), heard_.cend());
  // Pictures are fetched once each, when their row is first built.
  for (const ChatMessage& m : in.messages) {
    if (!m.attachment || m.isDeleted() || previews_.contains(m.attachment->id)) continue;
    const bool picture = m.attachment->mediaKind.value_or(QString()) == u"image" ||
                         m.attachment->contentType.startsWith(u"image/") || m.attachment->hasThumbnail.value_or(false);
    if (!picture || isLocalId(m.id)) continue;
    previews_.insert(m.attachment->id, QString());
    platform::detach(fetchPreview(*m.attachment), QStringLiteral("chat picture"));
  }
  // Card pictures, link-preview images and GIFs likewise, once each while the screen lives.
  in.gifHosts = gifPictureHosts(container().read(gifApiBaseProvider));
  for (const ChatMessage& m : in.messages) {
    if (m.isDeleted()) continue;
    if (m.card && !m.card->contact) {
      for (const QString& id : cardPreviewIds(*m.card)) {
        if (previews_.contains(id)) continue;
        previews_.insert(id, QString());
        ChatAttachment picture;  // a card's picture: fetched whole
        picture.id = id;
        picture.mediaKind = QStringLiteral("image");
        platform::detach(fetchPreview(picture), QStringLiteral("chat card picture"));
      }
    }
    if (m.gif && m.gif->provider == u"velk") {
      const QString key = stickerImageKey(m.gif->id);
      if (!previews_.contains(key)) {
        previews_.insert(key, QString());
        platform::detach(fetchStickerImage(m.gif->id), QStringLiteral("chat sticker picture"));
      }
    } else if (m.gif) {
      for (const std::optional<QString>& url :
           {gifPictureUrl(m.gif->url, in.gifHosts),
            m.gif->stillUrl ? gifPictureUrl(*m.gif->stillUrl, in.gifHosts) : std::nullopt}) {
        if (!url || previews_.contains(gifImageKey(*url))) continue;
        previews_.insert(gifImageKey(*url), QString());
        platform::detach(fetchGif(*url), QStringLiteral("chat GIF picture"));
      }
    }
    if (m.linkPreview && m.linkPreview->hasImage) {
      const QString key = QStringLiteral("lp:") + m.linkPreview->id;
      if (previews_.contains(key)) continue;
      previews_.insert(key, QString());
      platform::detach(fetchLinkPreviewImage(m.linkPreview->id), QStringLiteral("chat preview image"));
    }
  }
  in.previews = previews_;
  in.stamps = &stamps_;
  in.e2e = state_->e2eEnabled() == true;
  in.hasOlder = state_->hasOlder();
  if (in.e2e && !keyChangesAsked_) {
    keyChangesAsked_ = true;
    platform::detach(readKeyChanges(roomId_), QStringLiteral("chat room key changes"));
  }
  in.keyChanges = keyChanges_;
  const QList<RoomRow> rows = buildRoomRows(in);
  countNewBelow();
  // Without messages the changes have nothing to stand between: listed on their own.
  emptyKeyNotices_.clear();
  if (in.e2e && rows.isEmpty() && !in.hasOlder && state_->loaded()) {
    const QList<E2eChange> oldestFirst(keyChanges_.crbegin(), keyChanges_.crend());
    emptyKeyNotices_ = keyChangeNoticeViews(keyChangeNotices(oldestFirst, std::nullopt, std::nullopt, in.detail));
  }
  try {
    // Newest first: the list grows at row 0 with new messages and at its end with history,
    // and the view lays it out from the bottom.
    rows_->setItems(QList<RoomRow>(rows.crbegin(), rows.crend()));
    if (!threadId_.isEmpty()) {
      QList<RoomRow> thread;
      for (const RoomRow& r : rows)
        if (r.id == threadId_ || r.quoteId == threadId_) {
          thread.append(r);
          // Key changes are placed between the room's messages, not a thread's.
          thread.last().keyNotices.clear();
          thread.last().keyNoticesAfter.clear();
        }
      threadRows_->setItems(thread);
    }
  } catch (const platform::ListModelError& e) {
    qWarning().noquote() << "[chat room] rows not shown:" << e.what();
  }
  // Messages gone from the list leave the selection.
  if (!selected_.isEmpty()) {
    QStringList kept;
    for (const QString& id : selected_)
      if (const ChatMessage* m = messageById(id); m && !m->isDeleted()) kept.append(id);
    selected_ = kept;
    ++selectionRevision_;
    emit selectionChanged();
  }
  emit changed();
  emit composerChanged();
}

void ChatRoomScreen::reopen() {
  const QString id = roomId_;
  if (id.isEmpty()) return;
  end();
  roomId_.clear();
  rows_->setItems({});
  start(id);
}

void ChatRoomScreen::showActionError(const ChatError& error) {
  mediaError_.reset();
  actionError_ = error;
  emit changed();
}

void ChatRoomScreen::showChatError(const ChatError& error, FailedSendKind kind) {
  if (!state_ || state_->disposed()) return;
  actionError_.reset();
  mediaError_ = sendErrorLine(error, kind, core::currentLocaleTag().value_or(QString()));
  emit changed();
}

bool ChatRoomScreen::send(const QString& text) {
  if (!state_ || !mayPost_) return false;
  actionError_.reset();
  mediaError_.reset();
  if (!editId_.isEmpty()) {
    const ChatMessage* target = messageById(editId_);
    if (!target || !isSendableText(text)) return false;
    platform::detach(state_->editMessage(*target, text), QStringLiteral("chat edit"));
    editId_.clear();
    emit composerChanged();
    return true;
  }
  std::optional<ChatMessage> replyTarget;
  if (const ChatMessage* target = messageById(replyId_))
    replyTarget = *target;
  else if (draftReply_ && draftReply_->id == replyId_)
    replyTarget = draftReply_;
  // An urgent message goes straight to the server (the pending queue sends only plain ones);
  // encrypted rooms carry no urgent mark.
  if (urgentNext_ && state_->e2eEnabled() == false) {
    if (!isSendableText(text)) return false;
    std::optional<QString> parentId;
    if (replyTarget) parentId = replyTarget->id;
    platform::detach(runSendUrgent(text, parentId, mentionIdsIn(text)), QStringLiteral("chat urgent send"));
    urgentNext_ = false;
    replyId_.clear();
    draftReply_.reset();
    picked_.clear();
    emit composerChanged();
    return true;
  }
  const bool sent = state_->sendComposer(text, replyTarget, mentionIdsIn(text));
  if (sent) {
    replyId_.clear();
    draftReply_.reset();
    picked_.clear();
    emit composerChanged();
  }
  return sent;
}

void ChatRoomScreen::setMentionRule(const QString& rule) {
  static const QStringList kRules{QStringLiteral("company"), QStringLiteral("everyone"), QStringLiteral("admins")};
  if (!state_ || !mayChangeMentionRule_ || !kRules.contains(rule) || rule == mentionRule_) return;
  platform::detach(runMentionRule(rule), QStringLiteral("chat mention rule"));
}

QCoro::Task<void> ChatRoomScreen::runMentionRule(QString rule) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> s = state_;
  const std::shared_ptr<ChatRoomsService> rooms = container().read(roomServiceProvider);
  // The company default goes as no rule of the room's own.
  const std::optional<QString> policy = rule == u"company" ? std::nullopt : std::optional<QString>(rule);
  try {
    QCoro::Task<std::optional<QString>> setting = rooms->setMentionPolicy(roomId_, policy);
    co_await std::move(setting);
  } catch (const ChatError& e) {
    if (alive && !ended_) emit toastRequested(chatActionErrorKey(e), {});
    co_return;
  }
  if (!alive || ended_ || s->disposed()) co_return;
  container().readNotifier(chatRoomsProvider).refreshHead();
  QCoro::Task<void> loading = s->loadDetail();
  co_await std::move(loading);
  if (alive && !ended_) scheduleRebuild();
}

void ChatRoomScreen::toggleUrgent() {
  if (!state_ || !mayPost_) return;
  urgentNext_ = !urgentNext_;
  emit composerChanged();
}

QCoro::Task<void> ChatRoomScreen::runSendUrgent(QString text, std::optional<QString> parentId,
                                                QList<QString> mentionIds) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatRoomState> s = state_;
  const std::shared_ptr<ChatCollabService> collab = container().read(collabServiceProvider);
  ChatCollabService::SendOptions options;
  options.mentionIds = mentionIds;
  options.urgent = true;
  // The same text to the same target keeps its client id, so a retry is not filed twice.
  if (!urgentIds_) urgentIds_ = std::make_unique<ClientIdSource>(platform::RandomSource::secure());
  const QString clientId = urgentIds_->idFor(
      roomId_, QStringLiteral("urgent|") + parentId.value_or(QString()) + u'|' + mentionIds.join(u',') + u'|' + text);
  try {
    QCoro::Task<ChatMessage> sending =
        collab->sendFull(roomId_, text, clientId, mentionScopeOf(text), parentId, options);
    const ChatMessage sent = co_await std::move(sending);
    if (!alive || ended_ || s->disposed()) co_return;
    urgentIds_->reset();
    s->upsertMessage(sent);
    tellOutOfOffice(sent);
    scheduleRebuild();
  } catch (const ChatError& e) {
    if (!alive || ended_) co_return;
    // The text and the mark come back so that nothing typed is lost.
    urgentNext_ = true;
    emit composerChanged();
    emit draftRestored(text);
    emit toastRequested(chatActionErrorKey(e), {});
  }
}

bool ChatRoomScreen::sendInThread(const QString& text) {
  const ChatMessage* root = messageById(threadId_);
  if (!state_ || !mayPost_ || !root) return false;
  if (threadAlsoInRoom_ && threadAlsoOffered()) {
    if (text.trimmed().isEmpty() || thread_->sending()) return false;
    thread_->setAlsoInChat(true);
    QPointer<ChatRoomScreen> self = this;
    platform::detach(
        [](std::shared_ptr<ThreadState> t, std::shared_ptr<ChatRoomState> room, QPointer<ChatRoomScreen> screen,
           QString text) -> QCoro::Task<void> {
          QCoro::Task<bool> sending = t->sendReply(text);
          co_await std::move(sending);
          if (!screen) co_return;
          if (t->error()) {
            screen->showActionError(*t->error());
            emit screen->threadReplyFailed(text);
            co_return;
          }
          // The reply stands in the room's conversation too.
          if (!room->disposed()) platform::detach(room->fetchNewer(), QStringLiteral("chat room newer"));
        }(thread_, state_, self, text),
        QStringLiteral("chat thread reply"));
    return true;
  }
  const bool sent = state_->sendComposer(text, *root, mentionIdsIn(text));
  if (sent) picked_.clear();
  return sent;
}

QList<QString> ChatRoomScreen::mentionIdsIn(const QString& text) const {
  QList<QString> ids;
  for (auto it = picked_.constBegin(); it != picked_.constEnd(); ++it)
    if (text.contains(u'@' + it.value())) ids.append(it.key());
  std::sort(ids.begin(), ids.end());
  return ids;
}

void ChatRoomScreen::loadOlder() {
  if (!state_ || !state_->hasOlder() || loadingOlder_ || !state_->loaded()) return;
  loadingOlder_ = true;
  emit changed();
  auto run = [](ChatRoomScreen* self, platform::AliveGuard alive,
                std::shared_ptr<ChatRoomState> s) -> QCoro::Task<void> {
    QCoro::Task<void> loading = s->loadOlder();
    co_await std::move(loading);
    if (!alive) co_return;
    self->loadingOlder_ = false;
    self->scheduleRebuild();
  };
  platform::detach(run(this, lifetime_.guard(), state_), QStringLiteral("chat older page"));
}

void ChatRoomScreen::retry(const QString& id) {
  if (!state_ || !isLocalId(id)) return;
  for (qsizetype i = 0; i < failedUploads_.size(); ++i) {
    if (localId(failedUploads_[i].clientId) != id) continue;
    const PendingUpload u = failedUploads_.takeAt(i);
    rebuild();
    platform::detach(runUpload(u), QStringLiteral("chat attachment again"));
    return;
  }
  state_->retryPending(id.mid(6));
}

void ChatRoomScreen::removePending(const QString& id) {
  if (!state_ || !isLocalId(id)) return;
  for (qsizetype i = 0; i < failedUploads_.size(); ++i) {
    if (localId(failedUploads_[i].clientId) != id) continue;
    failedUploads_.removeAt(i);
    rebuild();
    return;
  }
  state_->deletePending(id.mid(6));
}

void ChatRoomScreen::reply(const QString& id) {
  if (!messageById(id)) return;
  editId_.clear();
  replyId_ = id;
  saveDraftContext(composerText_);
  emit composerChanged();
}

void ChatRoomScreen::cancelReply() {
  replyId_.clear();
  draftReply_.reset();
  saveDraftContext(composerText_);
  emit composerChanged();
}

QString ChatRoomScreen::beginEdit(const QString& id) {
  const ChatMessage* m = messageById(id);
  if (!m || m->isDeleted() || m->senderUserId.value_or(QString()) != myUserId_ || m->encrypted.value_or(false))
    return {};
  replyId_.clear();
  editId_ = id;
  emit composerChanged();
  return m->body;
}

void ChatRoomScreen::cancelEdit() {
  editId_.clear();
  emit composerChanged();
}

void ChatRoomScreen::deleteMessage(const QString& id) {
  if (!state_) return;
  if (isLocalId(id)) {
    removePending(id);
    return;
  }
  const ChatMessage* m = messageById(id);
  if (!m || m->senderUserId.value_or(QString()) != myUserId_) return;
  platform::detach(state_->deleteMessage(id), QStringLiteral("chat delete"));
}

void ChatRoomScreen::toggleReaction(const QString& id, const QString& emoji) {
  const ChatMessage* m = messageById(id);
  if (!m || m->isDeleted() || emoji.isEmpty()) return;
  bool mine = false;
  for (const ChatReaction& r : m->reactions)
    if (r.emoji == emoji && r.mine) mine = true;
  platform::detach(runReaction(id, emoji, !mine), QStringLiteral("chat reaction"));
}

QCoro::Task<void> ChatRoomScreen::runReaction(QString id, QString emoji, bool on) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  try {
    QCoro::Task<QList<ChatReaction>> setting = api->group<RoomExtrasApi>().setReaction(roomId_, id, emoji, on);
    co_await std::move(setting);
  } catch (const ChatError& e) {
    if (!alive) co_return;
    noticeKey_ = errorKeyOf(e);
    emit changed();
    co_return;
  }
  if (!alive || s->disposed()) co_return;
  // The server raised the message's version: the loaded window is read again.
  QCoro::Task<void> syncing = s->resync();
  co_await std::move(syncing);
}

void ChatRoomScreen::jumpTo(const QString& id) {
  if (!state_ || id.isEmpty()) return;
  platform::detach(runJump(id), QStringLiteral("chat jump"));
}

void ChatRoomScreen::openThreadOnLoad(const QString& rootId) {
  if (rootId.isEmpty()) return;
  threadOnLoad_ = rootId;
  scheduleRebuild();
}

QCoro::Task<void> ChatRoomScreen::runJump(QString id, bool thread) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  for (int page = 0; page < kMaxJumpPages && !messageById(id) && s->hasOlder(); ++page) {
    QCoro::Task<void> loading = s->loadOlder();
    co_await std::move(loading);
    if (!alive || s->disposed()) co_return;
  }
  if (!messageById(id)) {
    noticeKey_ = QStringLiteral("app.msg3a.jump_missing");
    emit changed();
    co_return;
  }
  highlightId_ = id;
  highlightTimer_.start();
  rebuild();
  emit jumpReady(rowOf(id));
  if (thread) openThread(id);
}

void ChatRoomScreen::openThread(const QString& id) {
  if (!messageById(id)) return;
  threadId_ = id;
  replyId_.clear();
  editId_.clear();
  if (thread_) thread_->dispose();
  thread_ = ThreadState::create(container(), roomId_, id);
  QPointer<ChatRoomScreen> self = this;
  thread_->setChanged([self] {
    if (self) emit self->threadChanged();
  });
  thread_->open();
  rebuild();
  emit threadChanged();
}

void ChatRoomScreen::closeThread() {
  if (thread_) thread_->dispose();
  thread_.reset();
  threadAlsoInRoom_ = false;
  threadId_.clear();
  threadRows_->setItems({});
  emit threadChanged();
}

bool ChatRoomScreen::threadFollowing() const { return thread_ && thread_->following(); }
bool ChatRoomScreen::threadAlsoOffered() const {
  return thread_ && thread_->loaded() && state_ && state_->e2eEnabled() == false && mayPost_;
}

void ChatRoomScreen::setThreadAlsoInRoom(bool on) {
  if (on == threadAlsoInRoom_) return;
  threadAlsoInRoom_ = on;
  emit threadChanged();
}

bool ChatRoomScreen::threadLoaded() const { return thread_ && thread_->loaded() && !thread_->failed(); }

void ChatRoomScreen::toggleThreadFollow() {
  if (!thread_ || !thread_->loaded()) return;
  std::shared_ptr<ThreadState> thread = thread_;
  QPointer<ChatRoomScreen> self = this;
  platform::detach(
      [](std::shared_ptr<ThreadState> t, QPointer<ChatRoomScreen> screen) -> QCoro::Task<void> {
        const bool before = t->following();
        QCoro::Task<void> toggling = t->toggleFollow();
        co_await std::move(toggling);
        // Unchanged with an error: the server refused.
        if (screen && t->following() == before && t->error()) screen->showActionError(*t->error());
      }(thread, self),
      QStringLiteral("chat thread follow"));
}

QStringList ChatRoomScreen::actionsFor(const QString& id) const {
  if (isLocalId(id)) {
    const int row = rows_->indexOf(rowKeys_.value(id, id));
    if (row >= 0 && rows_->at(row).delivery == u"failed") return {QStringLiteral("retry"), QStringLiteral("remove")};
    return {};
  }
  const ChatMessage* m = messageById(id);
  if (!m) return {};
  // A deleted message can still be hidden, and nothing else.
  if (m->isDeleted()) return {QStringLiteral("hide")};
  QStringList out;
  if (mayPost_) out.append(QStringLiteral("reply"));
  out.append(QStringLiteral("react"));
  // A direct room has no threads.
  if (!direct_) out.append(QStringLiteral("thread"));
  const bool hasText = !m->encrypted.value_or(false) || (state_ && state_->plaintextOf(id));
  if (hasText && !m->body.isEmpty()) out.append(QStringLiteral("copy"));
  // The server copies a forwarded message by id, which would carry ciphertext no other room
  // can read: encrypted messages are not offered.
  if (!m->encrypted.value_or(false)) out.append(QStringLiteral("forward"));
  if (m->senderUserId.value_or(QString()) == myUserId_ && !m->encrypted.value_or(false))
    out.append(QStringLiteral("edit"));
  for (const ChatReaction& r : m->reactions) {
    if (r.count <= 0) continue;
    out.append(QStringLiteral("reactors"));
    break;
  }
  if (mayPin_) out.append(pins_.contains(id) ? QStringLiteral("unpin") : QStringLiteral("pin"));
  out.append(m->starred.value_or(false) ? QStringLiteral("unstar") : QStringLiteral("star"));
  out.append(QStringLiteral("remind"));
  out.append(QStringLiteral("task"));
  if (isSelectableMessage(*m)) out.append(QStringLiteral("select"));
  if (m->senderUserId.value_or(QString()) == myUserId_ && !m->bot) out.append(QStringLiteral("seen"));
  out.append(QStringLiteral("hide"));
  if (canDeleteForEveryone(*m, myUserId_, moderates(), core::nowFor(*this), deleteWindowHours_))
    out.append(QStringLiteral("delete"));
  return out;
}

// Owners and admins of a group delete any message; in an announcement room so does whoever may
// change the company's settings.
bool ChatRoomScreen::moderates() const {
  if (!state_ || !state_->detail()) return false;
  const ChatRoom& room = state_->detail()->room;
  if (isRoomAdmin(room)) return true;
  if (room.roomType != u"announcement") return false;
  // Reading a holder does not change the screen.
  return hub::canAdministerChat(const_cast<ChatRoomScreen*>(this)->container().read(types::meProfileProvider));
}

QVariantList ChatRoomScreen::mentionQuery(const QString& text, int caret) const {
  const int at = mentionStart(text, caret);
  if (at < 0 || !state_ || !state_->detail()) return {};
  const QString query = text.mid(at + 1, std::clamp(caret, 0, int(text.size())) - at - 1).toLower();
  QVariantList out;
  for (const ChatMember& m : state_->detail()->members) {
    if (m.userId == myUserId_) continue;
    if (!query.isEmpty() && !m.displayName.toLower().contains(query)) continue;
    out.append(QVariantMap{{QStringLiteral("userId"), m.userId}, {QStringLiteral("name"), m.displayName}});
  }
  return out;
}

QVariantMap ChatRoomScreen::pickMention(const QString& text, int caret, const QString& userId) {
  const int at = mentionStart(text, caret);
  QString name;
  if (state_ && state_->detail()) {
    for (const ChatMember& m : state_->detail()->members)
      if (m.userId == userId) name = m.displayName;
  }
  if (at < 0 || name.isEmpty()) return {{QStringLiteral("text"), text}, {QStringLiteral("caret"), caret}};
  picked_.insert(userId, name);
  const QString inserted = u'@' + name + u' ';
  const QString out = text.left(at) + inserted + text.mid(std::clamp(caret, 0, int(text.size())));
  return {{QStringLiteral("text"), out}, {QStringLiteral("caret"), at + int(inserted.size())}};
}

bool ChatRoomScreen::encrypted() const { return state_ && state_->e2eEnabled() == true; }

void ChatRoomScreen::tellOutOfOffice(const ChatMessage& sent) {
  if (!state_) return;
  if (const std::optional<HeaderLine> answer = outOfOfficeAnswer(sent, state_->detail()))
    emit toastRequested(answer->key, answer->args);
}

bool ChatRoomScreen::sendable(const QString& text) const { return isSendableText(text); }

int ChatRoomScreen::sizeNearLimit(const QString& text) const { return sizeNearLimitUsedKiB(text).value_or(0); }

void ChatRoomScreen::attachFiles(const QList<QUrl>& urls, const QString& caption, bool keepSource) {
  if (!state_ || !mayPost_ || urls.isEmpty()) return;
  // Uploads are not encrypted: none goes to a room whose messages are (or may be).
  if (state_->e2eEnabled() != false) {
    noticeKey_ = QStringLiteral("app.chat_x.e2e_attachments_off");
    emit changed();
    return;
  }
  platform::detach(runUploads(urls, caption.trimmed(), keepSource), QStringLiteral("chat attachments"));
}

QCoro::Task<void> ChatRoomScreen::runUploads(QList<QUrl> urls, QString caption, bool keepSource) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  // Every file has its client id before the first upload, so a retry is recognised.
  QList<PendingUpload> batch;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) continue;
    QFile file(url.toLocalFile());
    if (attachmentFileSize(file.fileName()) > kMaxAttachmentFileBytes) {
      noticeKey_ = QStringLiteral("app.chat_extras.file_refused");
      continue;
    }
    if (!file.open(QIODevice::ReadOnly)) {
      noticeKey_ = QStringLiteral("app.chat.attach_unreadable");
      continue;
    }
    PendingUpload u;
    u.clientId = platform::newClientId();
    u.fileName = QFileInfo(file).fileName();
    u.bytes = file.read(kMaxAttachmentFileBytes);
    u.image = attachmentKindOf(QString(), u.fileName) == u"image";
    u.createdAt = core::nowFor(*this);
    if (batch.isEmpty()) u.caption = caption;
    u.keepSource = keepSource;
    batch.append(u);
  }
  ++uploads_;
  emit changed();
  for (const PendingUpload& u : batch) {
    QCoro::Task<void> sending = runUpload(u);
    co_await std::move(sending);
    if (!alive || s->disposed()) co_return;
  }
  --uploads_;
  emit changed();
}

QCoro::Task<void> ChatRoomScreen::runUpload(PendingUpload u) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  AttachmentUpload upload;
  upload.fileName = u.fileName;
  upload.bytes = u.bytes;
  upload.clientId = u.clientId;
  if (!u.caption.isEmpty()) upload.caption = u.caption;
  std::shared_ptr<core::MediaCache> cache = container().read(chatMediaCacheProvider);
  ChatMessage copy;
  QByteArray thumb;
  bool sent = false;
  try {
    if (u.image) {
      upload.kind = QStringLiteral("image");
      QCoro::Task<std::optional<PreparedImage>> preparing = prepareImageOnWorker(u.bytes, u.fileName, u.keepSource);
      const std::optional<PreparedImage> prepared = co_await std::move(preparing);
      if (!alive || s->disposed()) co_return;
      if (prepared) {
        if (prepared->bytes) upload.bytes = *prepared->bytes;
        upload.fileName = prepared->fileName;
        upload.width = prepared->width;
        upload.height = prepared->height;
      }
      QCoro::Task<ChatMessage> sending = service->uploadAttachment(roomId_, upload);
      copy = co_await std::move(sending);
      thumb = prepared ? prepared->thumbnail : QByteArray();
      QCoro::Task<void> thumbnail = sendThumbnail(cache, container().read(core::apiClientProvider), copy, thumb);
      co_await std::move(thumbnail);
    } else {
      QCoro::Task<ChatMessage> sending = service->uploadFile(roomId_, u.fileName, u.bytes, upload.caption, u.clientId);
      copy = co_await std::move(sending);
    }
    // Queued while the server is away: shown from what was sent until the outbox delivers it.
    if (isPendingId(copy.id)) {
      const OutboxSource outbox = container().read(chatOutboxProvider);
      QCoro::Task<bool> keeping = keepQueuedUpload(cache, outbox ? outbox() : nullptr, copy, upload.bytes, thumb);
      co_await std::move(keeping);
      if (alive && !s->disposed()) s->upsertMessage(copy);
    }
    sent = true;
  } catch (const ChatError& e) {
    if (!alive) co_return;
    showChatError(e, u.image ? FailedSendKind::photo : FailedSendKind::file);
  } catch (const std::exception& e) {
    if (!alive) co_return;
    qWarning().noquote() << "[chat room] attachment not sent:" << e.what();
    showChatError(ChatError{}, u.image ? FailedSendKind::photo : FailedSendKind::file);
  }
  if (!alive || s->disposed()) co_return;
  if (!sent) {
    failedUploads_.append(u);
    rebuild();
    co_return;
  }
  QCoro::Task<void> fetching = s->fetchNewer();
  co_await std::move(fetching);
}

QList<ChatMessage> ChatRoomScreen::failedUploadMessages() const {
  QList<ChatMessage> out;
  qint64 position = 1'000'000;  // after the composer's pending messages
  for (const PendingUpload& u : failedUploads_) {
    const QString id = localId(u.clientId);
    const QString type = u.image ? QStringLiteral("image/jpeg") : QStringLiteral("application/octet-stream");
    QJsonObject attachment{{QStringLiteral("id"), id},
                           {QStringLiteral("file_name"), u.fileName},
                           {QStringLiteral("content_type"), type},
                           {QStringLiteral("size_bytes"), qint64(u.bytes.size())}};
    if (u.image) attachment.insert(QStringLiteral("media_kind"), QStringLiteral("image"));
    out.append(ChatMessage::fromJson(
        QJsonObject{{QStringLiteral("id"), id},
                    {QStringLiteral("room_id"), roomId_},
                    {QStringLiteral("body"), u.caption},
                    {QStringLiteral("created_at"), ChatTime::fromDateTime(u.createdAt.toUTC()).text()},
                    {QStringLiteral("mentions"), QJsonArray()},
                    {QStringLiteral("reactions"), QJsonArray()},
                    {QStringLiteral("reply_count"), 0},
                    {QStringLiteral("seq"), (qint64(1) << 41) + position++},
                    {QStringLiteral("version"), 0},
                    {QStringLiteral("sender_user_id"), myUserId_},
                    {QStringLiteral("attachment"), attachment}}));
  }
  return out;
}

void ChatRoomScreen::setYouText(const QString& text) {
  if (text == youText_) return;
  youText_ = text;
  scheduleRebuild();
}

void ChatRoomScreen::setSeparatorText(const QString& text) {
  if (text == separatorText_) return;
  separatorText_ = text;
  scheduleRebuild();
}

void ChatRoomScreen::followTopRows(int topRow, double topOffset, int nearRow, double nearOffset) {
  const int count = rows_->size();
  if (topRow < 0 || topRow >= count) return;
  const RoomRow& top = rows_->at(topRow);
  const DayLabel day{top.dayOfKey, top.dayOfText};
  // A day's own separator right at the top edge says the day already.
  auto separatorAtTop = [&](int row, double offset) {
    if (row < 0 || row >= count) return false;
    const RoomRow& r = rows_->at(row);
    return (!r.dayKey.isEmpty() || !r.dayText.isEmpty()) && offset >= -36 && offset <= 44;
  };
  const bool shown = (!day.key.isEmpty() || !day.text.isEmpty()) && !separatorAtTop(topRow, topOffset) &&
                     !separatorAtTop(nearRow, nearOffset);
  stickyHide_.start();
  if (day == stickyDay_ && shown == stickyDayShown_) return;
  stickyDay_ = day;
  stickyDayShown_ = shown;
  emit stickyDayChanged();
}

void ChatRoomScreen::setPeerPresence(const std::optional<RoomPresenceView::Peer>& peer) {
  if (peer == peerPresence_) return;
  peerPresence_ = peer;
  scheduleRebuild();
}

QStringList ChatRoomScreen::typers() const {
  QStringList names;
  for (const QString& id : typingIds_) {
    if (id == myUserId_) continue;
    QString name = id;
    if (state_ && state_->detail()) {
      for (const ChatMember& m : state_->detail()->members)
        if (m.userId == id) name = m.displayName;
    }
    names.append(name);
  }
  names.sort();
  return names;
}

void ChatRoomScreen::composerEdited(const QString& text) {
  if (!state_ || text.trimmed().isEmpty()) return;
  const qint64 now = core::nowFor(*this).toMSecsSinceEpoch();
  if (now - lastTypingPing_ < 3000) return;
  lastTypingPing_ = now;
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  auto ping = [](std::shared_ptr<ChatRoomsService> s, QString room) -> QCoro::Task<void> {
    try {
      QCoro::Task<void> sending = s->sendTyping(std::move(room));
      co_await std::move(sending);
    } catch (const std::exception&) {
      // A lost typing ping shows nothing; the next keystroke after 3 s sends another.
    }
  };
  platform::detach(ping(service, roomId_), QStringLiteral("chat typing"));
}

bool ChatRoomScreen::recordingVoice() const { return recorder_->recording(); }

QString ChatRoomScreen::voiceElapsed() const {
  const qint64 seconds = std::max<qint64>(0, (recorder_->elapsedMs() + 500) / 1000);
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QVariantList ChatRoomScreen::voiceLevels() const {
  const QList<double>& levels = recorder_->levels();
  QVariantList out;
  for (qsizetype i = std::max<qsizetype>(0, levels.size() - 40); i < levels.size(); ++i)
    out.append(int(std::lround(levels[i] * 255)));
  return out;
}

QString ChatRoomScreen::playingId() const { return player_->playing(); }

bool ChatRoomScreen::voicePaused() const { return !player_->playing().isEmpty() && player_->paused(); }

double ChatRoomScreen::voiceFraction() const {
  const std::optional<qint64> length = player_->durationMs();
  if (player_->playing().isEmpty() || !length || *length <= 0) return 0;
  return std::clamp(double(player_->positionMs()) / double(*length), 0.0, 1.0);
}

double ChatRoomScreen::voiceSpeed() const { return player_->rate(); }

QString ChatRoomScreen::voiceSpeedLabel() const {
  return QLocale().toString(player_->rate(), 'g', 2) + QStringLiteral("×");
}

void ChatRoomScreen::startVoice() {
  if (!state_ || !mayPost_ || recorder_->recording()) return;
  if (state_->e2eEnabled() != false) {
    noticeKey_ = QStringLiteral("app.chat_x.e2e_attachments_off");
    emit changed();
    return;
  }
  if (!recorder_->start()) {
    noticeKey_ = recorder_->lastError();
    emit changed();
    return;
  }
  voiceTick_.start();
  emit voiceChanged();
}

void ChatRoomScreen::sendVoice() { recorder_->finish(); }

void ChatRoomScreen::cancelVoice() {
  recorder_->cancel();
  voiceTick_.stop();
  emit voiceChanged();
}

QCoro::Task<void> ChatRoomScreen::runVoiceUpload(VoiceClip clip) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  if (!s) co_return;
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  AttachmentUpload upload;
  upload.fileName = QStringLiteral("voice-%1.m4a").arg(core::nowFor(*this).toMSecsSinceEpoch());
  upload.bytes = clip.bytes;
  upload.kind = QStringLiteral("voice");
  upload.durationMs = clip.durationMs;
  upload.waveform = clip.waveform;
  ++uploads_;
  emit changed();
  try {
    QCoro::Task<ChatMessage> sending = service->uploadAttachment(roomId_, upload);
    co_await std::move(sending);
  } catch (const ChatError& e) {
    if (!alive) co_return;
    showChatError(e, FailedSendKind::voice);
  } catch (const std::exception& e) {
    if (!alive) co_return;
    qWarning().noquote() << "[chat room] voice message not sent:" << e.what();
    noticeKey_ = QStringLiteral("app.chat.err.generic");
  }
  if (!alive) co_return;
  --uploads_;
  emit changed();
  if (s->disposed()) co_return;
  QCoro::Task<void> fetching = s->fetchNewer();
  co_await std::move(fetching);
}

void ChatRoomScreen::sendVideoNote(const VideoNote& note) {
  if (!state_ || state_->disposed()) return;
  platform::detach(runVideoNoteUpload(note), QStringLiteral("chat video note"));
}

QCoro::Task<void> ChatRoomScreen::runVideoNoteUpload(VideoNote note) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  if (!s) co_return;
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  std::shared_ptr<core::MediaCache> cache = container().read(chatMediaCacheProvider);
  AttachmentUpload upload;
  upload.fileName = QStringLiteral("video-note-%1.mp4").arg(core::nowFor(*this).toMSecsSinceEpoch());
  upload.bytes = note.bytes;
  upload.kind = QStringLiteral("video_note");
  upload.width = note.side;
  upload.height = note.side;
  upload.durationMs = note.durationMs;
  upload.clientId = platform::newClientId();
  ++uploads_;
  emit changed();
  try {
    QCoro::Task<ChatMessage> sending = service->uploadAttachment(roomId_, upload);
    const ChatMessage sent = co_await std::move(sending);
    // The note plays from what was sent, and its poster shows before anything is fetched.
    if (cache && sent.attachment && !isPendingId(sent.id))
      cache->putMemory(QStringLiteral("chat-file-") + sent.attachment->id, note.bytes);
    if (isPendingId(sent.id)) {
      const OutboxSource outbox = container().read(chatOutboxProvider);
      QCoro::Task<bool> keeping = keepQueuedUpload(cache, outbox ? outbox() : nullptr, sent, note.bytes, note.poster);
      co_await std::move(keeping);
      if (alive && !s->disposed()) s->upsertMessage(sent);
    } else {
      QCoro::Task<void> poster = sendThumbnail(cache, container().read(core::apiClientProvider), sent, note.poster);
      co_await std::move(poster);
    }
  } catch (const ChatError& e) {
    if (alive && !s->disposed()) {
      if (e.code == u"VELK-CHAT-VIDEO-NOTE-INVALID")
        showToast(QStringLiteral("app.msg3v.note_invalid"));
      else
        showChatError(e, FailedSendKind::photo);
    }
  } catch (const std::exception& e) {
    qWarning().noquote() << "[chat room] video note not sent:" << e.what();
    if (alive && !s->disposed()) showChatError(ChatError{}, FailedSendKind::photo);
  }
  if (!alive) co_return;
  --uploads_;
  emit changed();
  if (s->disposed()) co_return;
  QCoro::Task<void> fetching = s->fetchNewer();
  co_await std::move(fetching);
}

void ChatRoomScreen::toggleVoice(const QString& id) {
  if (!id.isEmpty() && player_->playing() == id) {
    if (player_->paused())
      player_->resume();
    else
      player_->pause();
    return;
  }
  const ChatMessage* m = messageById(id);
  if (!m || !m->attachment) return;
  platform::detach(runPlay(id, m->attachment->id), QStringLiteral("chat voice playback"));
}

void ChatRoomScreen::seekVoice(const QString& id, double fraction) {
  if (id.isEmpty() || player_->playing() != id) {
    toggleVoice(id);
    return;
  }
  const std::optional<qint64> to = voiceSeekMs(player_->durationMs(), fraction);
  if (to && player_->seek(*to)) emit voicePositionChanged();
}

void ChatRoomScreen::cycleVoiceSpeed() {
  player_->setRate(nextVoiceSpeed(player_->rate()));
  emit voiceChanged();
}

QCoro::Task<void> ChatRoomScreen::runPlay(QString id, QString attachmentId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  QByteArray bytes;
  try {
    QCoro::Task<QByteArray> downloading = service->downloadAttachment(attachmentId);
    bytes = co_await std::move(downloading);
  } catch (const std::exception& e) {
    if (!alive) co_return;
    qWarning().noquote() << "[chat room] voice message not fetched:" << e.what();
    noticeKey_ = QStringLiteral("app.chat_extras.download_failed");
    emit changed();
    co_return;
  }
  if (!alive) co_return;
  if (!player_->play(id, bytes)) {
    noticeKey_ = QStringLiteral("app.chat_x.voice_unavailable");
    emit changed();
    co_return;
  }
  heard_ = withHeard(heard_, id);
  rebuild();
  const HeardVoicePersistence persistence = container().read(heardVoicePersistenceProvider);
  QCoro::Task<void> saving = persistence.save(heard_);
  co_await std::move(saving);
}

QCoro::Task<void> ChatRoomScreen::readKeyChanges(QString roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<E2eSession> session;
  try {
    QCoro::Task<std::shared_ptr<E2eSession>> opening = container().future(e2eSessionProvider);
    session = co_await std::move(opening);
  } catch (const std::exception& e) {
    qDebug().noquote() << "[chat room] no end-to-end session:" << e.what();
  }
  if (!alive || !session || roomId != roomId_) co_return;
  std::weak_ptr<E2eSession> weak = session;
  auto take = [this, weak, roomId] {
    const std::shared_ptr<E2eSession> s = weak.lock();
    if (!s || roomId != roomId_) return;
    E2eRoomStatus status = s->roomStatus(roomId);
    if (status.changes == keyChanges_ && status.hasGroup == holdsGroup_) return;
    keyChanges_ = std::move(status.changes);
    holdsGroup_ = status.hasGroup;
    scheduleRebuild();
  };
  roomKeys_ = session->onRoomKeys([alive, take, roomId](const QString& changed) {
    if (alive && changed == roomId) take();
  });
  take();
  // A welcome joined or a commit applied may give this device the room's group (onRoomKeys).
  // The server's device list may hold keys this device has not seen yet.
  try {
    QCoro::Task<E2eRoomStatus> refreshing = session->refreshRoom(roomId);
    co_await std::move(refreshing);
  } catch (const std::exception& e) {
    qDebug().noquote() << "[chat room] the room's keys were not refreshed:" << e.what();
  }
  if (alive) take();
}

QCoro::Task<void> ChatRoomScreen::fetchPreview(ChatAttachment attachment) {
  platform::AliveGuard alive = lifetime_.guard();
  const QString attachmentId = attachment.id;
  // The attachment's thumbnail when it has one, else the picture itself.
  QCoro::Task<QByteArray> downloading =
      tilePicture(container().read(chatMediaCacheProvider), container().read(core::apiClientProvider),
                  container().read(roomServiceProvider), attachment);
  const QByteArray bytes = co_await std::move(downloading);
  if (!alive) co_return;
  if (bytes.isEmpty()) {
    // Not asked again while the screen lives; the row keeps its file line.
    previews_.insert(attachmentId, QStringLiteral("failed"));
    scheduleRebuild();
    co_return;
  }
  // Shown from memory: the bytes never touch the disk in the clear.
  const QByteArray type =
      bytes.startsWith("\x89PNG") ? QByteArrayLiteral("image/png") : QByteArrayLiteral("image/jpeg");
  previews_.insert(attachmentId, QString::fromLatin1("data:" + type + ";base64," + bytes.toBase64()));
  scheduleRebuild();
}

void ChatRoomScreen::setAwayFromLatest(bool away) {
  if (away == awayFromLatest_) return;
  awayFromLatest_ = away;
  countNewBelow();
  emit latestChanged();
}

void ChatRoomScreen::countNewBelow() {
  qint64 newest = 0;
  if (state_)
    for (const ChatMessage& m : state_->messages()) newest = std::max(newest, m.seq);
  int below = 0;
  // At the newest end everything loaded has been seen.
  if (!awayFromLatest_ || !state_) {
    newestSeenSeq_ = std::max(newestSeenSeq_, newest);
  } else {
    for (const ChatMessage& m : state_->messages()) {
      const bool mine = !m.bot && !myUserId_.isEmpty() && m.senderUserId == myUserId_;
      if (m.seq > newestSeenSeq_ && !mine && !isLocalId(m.id)) ++below;
    }
  }
  if (below == newBelow_) return;
  newBelow_ = below;
  emit latestChanged();
}

QCoro::Task<void> ChatRoomScreen::fetchStickerImage(QString stickerId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatImagesService> service = container().read(chatImagesServiceProvider);
  std::optional<QByteArray> bytes;
  try {
    QCoro::Task<std::optional<QByteArray>> downloading = service->stickerImage(stickerId);
    bytes = co_await std::move(downloading);
  } catch (const std::exception& e) {
    qDebug().noquote() << "[chat room] a sticker picture was not read:" << e.what();
  }
  if (!alive) co_return;
  const QString key = stickerImageKey(stickerId);
  const QString url = bytes ? imageDataUrl(*bytes) : QString();
  previews_.insert(key, url.isEmpty() ? QStringLiteral("failed") : url);
  scheduleRebuild();
}

QCoro::Task<void> ChatRoomScreen::fetchGif(QString url) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<QString> fetching = fetchGifPicture(url);
  const QString picture = co_await std::move(fetching);
  if (!alive) co_return;
  previews_.insert(gifImageKey(url), picture.isEmpty() ? QStringLiteral("failed") : picture);
  scheduleRebuild();
}

QCoro::Task<void> ChatRoomScreen::fetchLinkPreviewImage(QString previewId) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatImagesService> service = container().read(chatImagesServiceProvider);
  QByteArray bytes;
  try {
    QCoro::Task<QByteArray> downloading = service->linkPreviewImage(previewId);
    bytes = co_await std::move(downloading);
  } catch (const std::exception&) {
    platform::noteHandledFailure("chat room", "the link preview shows without its image");
    bytes.clear();
  }
  if (!alive) co_return;
  const QString key = QStringLiteral("lp:") + previewId;
  if (bytes.isEmpty()) {
    previews_.insert(key, QStringLiteral("failed"));
  } else {
    const QByteArray type =
        bytes.startsWith("\x89PNG") ? QByteArrayLiteral("image/png") : QByteArrayLiteral("image/jpeg");
    previews_.insert(key, QString::fromLatin1("data:" + type + ";base64," + bytes.toBase64()));
  }
  scheduleRebuild();
}

void ChatRoomScreen::votePoll(const QString& id, int optionIndex) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m || !m->poll) return;
  platform::detach(runPollAction(*m, optionIndex), QStringLiteral("chat poll vote"));
}

void ChatRoomScreen::closePoll(const QString& id) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m || !m->poll) return;
  platform::detach(runPollAction(*m, -1), QStringLiteral("chat poll close"));
}

QCoro::Task<void> ChatRoomScreen::runPollAction(ChatMessage message, int optionIndex) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(container(), state_);
  ActionNotice notice;
  if (optionIndex >= 0) {
    QCoro::Task<ActionNotice> voting = actions.votePoll(std::move(message), optionIndex);
    notice = co_await std::move(voting);
  } else {
    QCoro::Task<ActionNotice> closing = actions.closePoll(std::move(message));
    notice = co_await std::move(closing);
  }
  if (!alive) co_return;
  if (notice.error) {
    noticeKey_ = errorKeyOf(*notice.error);
    emit changed();
  }
  scheduleRebuild();
}

QCoro::Task<void> ChatRoomScreen::loadHeard() {
  platform::AliveGuard alive = lifetime_.guard();
  const HeardVoicePersistence persistence = container().read(heardVoicePersistenceProvider);
  QCoro::Task<QStringList> loading = persistence.load();
  const QStringList stored = co_await std::move(loading);
  if (!alive) co_return;
  // Played meanwhile stays heard.
  QStringList merged = stored;
  for (const QString& id : heard_) merged = withHeard(merged, id);
  heard_ = merged;
  scheduleRebuild();
}

void ChatRoomScreen::rebuildBanners(const std::optional<ChatRoom>& listed) {
  // The detail is reloaded after every pin; the room list's entry may lag behind it.
  const std::optional<ChatRoom> room = state_->detail() ? std::optional<ChatRoom>(state_->detail()->room) : listed;
  // The server's list of pins; until it is read (or when it cannot be) the room's newest pin
  // and those pinned from this screen.
  if (room) {
    mayPin_ = canPinIn(*room);
    if (seenPinHead_ && *seenPinHead_ != room->pinnedMessageId) refreshPins();
    seenPinHead_ = room->pinnedMessageId;
    if (serverPins_)
      pins_ = *serverPins_;
    else if (!room->pinnedMessageId)
      pins_.clear();
    else if (!pins_.contains(*room->pinnedMessageId))
      pins_.prepend(*room->pinnedMessageId);
  }
  QList<ChatMessage> pinned;
  for (const QString& id : pins_)
    if (const ChatMessage* m = messageById(id)) pinned.append(*m);
  std::weak_ptr<ChatRoomState> weak = state_;
  const PinnedBarView bar = pinnedBarView(
      pinned, pinIndex_,
      [this](const ChatMessage& m) {
        if (m.bot) return m.bot->name;
        const QString sender = m.senderUserId.value_or(QString());
        if (sender == myUserId_ || !state_ || !state_->detail()) return QString();
        for (const ChatMember& member : state_->detail()->members)
          if (member.userId == sender) return member.displayName;
        return QString();
      },
      [weak](const ChatMessage& m) -> std::optional<QString> {
        auto s = weak.lock();
        return s ? s->plaintextOf(m.id) : std::nullopt;
      });
  const bool mine =
      bar.shown && !pinned.at(bar.index).bot && pinned.at(bar.index).senderUserId.value_or(QString()) == myUserId_;
  pinnedBar_ = QVariantMap{{QStringLiteral("shown"), bar.shown},
                           {QStringLiteral("index"), bar.index},
                           {QStringLiteral("count"), bar.count},
                           {QStringLiteral("labelKey"), bar.labelKey},
                           {QStringLiteral("messageId"), bar.messageId},
                           {QStringLiteral("sender"), bar.sender},
                           {QStringLiteral("mine"), mine},
                           {QStringLiteral("preview"), bar.preview},
                           {QStringLiteral("canUnpin"), mayPin_}};

  // The room's own period is what its retention_days says; without one the account's applies.
  std::optional<MessageRetention> retention;
  if (room && room->retentionDays) {
    MessageRetention r;
    r.effectiveDays = *room->retentionDays;
    r.source = QStringLiteral("room");
    retention = r;
  }
  const RetentionBannerView banner = retentionBannerView(retention, room && room->legalHold);
  using Kind = RetentionBannerView::Kind;
  retentionBanner_ =
      QVariantMap{{QStringLiteral("kind"), banner.kind == Kind::hold     ? QStringLiteral("hold")
                                           : banner.kind == Kind::period ? QStringLiteral("period")
                                                                         : QString()},
                  {QStringLiteral("key"),
                   banner.kind == Kind::hold ? QStringLiteral("app.chat_ret.banner_hold") : banner.period.key},
                  {QStringLiteral("count"), banner.period.count}};
}

void ChatRoomScreen::openPin() {
  const QString id = pinnedBar_.value(QStringLiteral("messageId")).toString();
  if (id.isEmpty()) return;
  ++pinIndex_;
  jumpTo(id);
  scheduleRebuild();
}

void ChatRoomScreen::setPinned(const QString& id, bool pinned) {
  if (!state_ || !mayPin_ || isLocalId(id)) return;
  platform::detach(runPin(id, pinned), QStringLiteral("chat pin"));
}

QCoro::Task<void> ChatRoomScreen::runPin(QString id, bool pinned) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(container(), state_);
  QCoro::Task<ActionNotice> pinning = actions.setPinned(id, pinned);
  const ActionNotice notice = co_await std::move(pinning);
  if (!alive) co_return;
  if (notice.error) {
    noticeKey_ = errorKeyOf(*notice.error);
  } else {
    pins_.removeAll(id);
    if (pinned) pins_.prepend(id);
    if (serverPins_) serverPins_ = pins_;
    pinIndex_ = 0;
    refreshPins();
  }
  scheduleRebuild();
}

void ChatRoomScreen::refreshPins() {
  // Out of the rebuild that noticed the change: the listener sets state of its own.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!ended_ && !roomId_.isEmpty()) container().invalidate(pinnedIdsProvider(roomId_));
      },
      Qt::QueuedConnection);
}

QObject* ChatRoomScreen::openReactors(const QString& id, const QString& emoji) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m) return nullptr;
  if (reactors_) {
    reactors_->close();
    reactors_->deleteLater();
  }
  const std::shared_ptr<ChatCollabService> collab = container().read(collabServiceProvider);
  const QString roomId = roomId_;
  const QString messageId = m->id;
  ReactorsSheet::Fetch fetch = [collab, roomId, messageId](QString e, std::optional<QString> cursor) {
    return collab->reactorsPage(roomId, messageId, std::move(e), std::move(cursor));
  };
  reactors_ = new ReactorsSheet(m->reactions, std::move(fetch), myUserId_,
                                emoji.isEmpty() ? std::nullopt : std::optional<QString>(emoji), this);
  reactors_->loadSelection();
  return reactors_.data();
}

QVariantList ChatRoomScreen::attachExtras(const QString& composerText) const {
  QVariantList out;
  if (!state_ || !mayPost_) return out;
  if (groupLike_ && state_->detail() && state_->detail()->room.kind == u"group")
    out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("poll")},
                           {QStringLiteral("label"), QStringLiteral("app.chat_collab.poll_new")}});
  if (isSendableText(composerText) && state_->e2eEnabled() == false)
    out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("later")},
                           {QStringLiteral("label"), QStringLiteral("app.chat_collab.send_later")}});
  if (state_->e2eEnabled() == false)
    out.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("urgent")},
                           {QStringLiteral("label"), urgentNext_ ? QStringLiteral("app.chat_collab.urgent_off")
                                                                 : QStringLiteral("app.chat_collab.urgent_mark")}});
  return out;
}

QVariantList ChatRoomScreen::laterPresets() const {
  QVariantList out;
  for (const LaterPreset& p : sendLaterPresets(core::nowFor(*this)))
    out.append(QVariantMap{{QStringLiteral("key"), p.key},
                           {QStringLiteral("rowKey"), p.rowKey},
                           {QStringLiteral("subtitle"), collabTime(p.at)},
                           {QStringLiteral("at"), double(p.at.toMSecsSinceEpoch())}});
  return out;
}

bool ChatRoomScreen::isAhead(double at) const { return qint64(at) > core::nowFor(*this).toMSecsSinceEpoch(); }

void ChatRoomScreen::sendLater(const QString& text, double at) {
  if (!state_ || !mayPost_) return;
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(at));
  // A custom time already gone by the time the picker closed sends nothing.
  if (when <= core::nowFor(*this)) return;
  std::optional<QString> parent;
  if (messageById(replyId_)) parent = replyId_;
  platform::detach(runSendLater(text, when, parent, mentionIdsIn(text)), QStringLiteral("chat send later"));
}

QCoro::Task<void> ChatRoomScreen::runSendLater(QString text, QDateTime at, std::optional<QString> parentId,
                                               QList<QString> mentions) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(container(), state_);
  QCoro::Task<ActionNotice> scheduling = actions.sendLater(text, at, parentId, mentions);
  const ActionNotice notice = co_await std::move(scheduling);
  if (!alive || ended_) co_return;
  if (notice.error) {
    emit toastRequested(chatActionErrorKey(*notice.error), {});
    co_return;
  }
  if (notice.toastKey == u"app.chat_collab.later_set") {
    replyId_.clear();
    picked_.clear();
    emit composerCleared();
    emit composerChanged();
    emit toastRequested(*notice.toastKey, {{QStringLiteral("time"), collabTime(at)}});
  } else if (notice.toastKey) {
    emit toastRequested(*notice.toastKey, {});
  }
}

void ChatRoomScreen::remind(const QString& id, const QString& choice, double at) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m || isLocalId(id)) return;
  static const QStringList choices{QStringLiteral("minutes20"), QStringLiteral("hour1"), QStringLiteral("tomorrow"),
                                   QStringLiteral("custom")};
  const int index = int(choices.indexOf(choice));
  if (index < 0) return;
  std::optional<QDateTime> picked;
  if (at > 0) picked = QDateTime::fromMSecsSinceEpoch(qint64(at));
  platform::detach(runRemind(*m, index, picked), QStringLiteral("chat reminder"));
}

QCoro::Task<void> ChatRoomScreen::runRemind(ChatMessage message, int choice, std::optional<QDateTime> picked) {
  platform::AliveGuard alive = lifetime_.guard();
  // A custom time not ahead of now when the picker closed sends nothing.
  const std::optional<ReminderTime> when = reminderTime(types::RemindChoice(choice), core::nowFor(*this), picked);
  if (!when) co_return;
  MessageActions actions = MessageActions::forRoom(container(), state_);
  QCoro::Task<ActionNotice> setting = actions.remindMessage(std::move(message), *when);
  const ActionNotice notice = co_await std::move(setting);
  if (!alive || ended_) co_return;
  if (notice.error) {
    emit toastRequested(chatActionErrorKey(*notice.error), {});
    co_return;
  }
  const QString time = notice.remindAt ? collabTime(notice.remindAt->dateTime()) : QString();
  emit toastRequested(notice.toastKey.value_or(QStringLiteral("app.chat_collab.reminder_set")),
                      {{QStringLiteral("time"), time}});
}

void ChatRoomScreen::setStarred(const QString& id, bool starred) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m || isLocalId(id)) return;
  platform::detach(runStar(*m, starred), QStringLiteral("chat star"));
}

QCoro::Task<void> ChatRoomScreen::runStar(ChatMessage message, bool starred) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(container(), state_);
  QCoro::Task<ActionNotice> setting = actions.setStarred(std::move(message), starred);
  const ActionNotice notice = co_await std::move(setting);
  if (!alive || ended_) co_return;
  if (notice.error)
    emit toastRequested(chatActionErrorKey(*notice.error), {});
  else if (notice.toastKey)
    emit toastRequested(*notice.toastKey, {});
}

QString ChatRoomScreen::createPoll(const QString& question, const QStringList& options, bool multiple, bool anonymous,
                                   double closesAt) {
  if (!state_ || !mayPost_) return QStringLiteral("app.chat.err.forbidden");
  const PollDraft draft = pollDraftOf(question, options);
  if (!draft.problemKey.isEmpty()) return draft.problemKey;
  std::optional<QDateTime> closes;
  if (closesAt > 0) {
    closes = QDateTime::fromMSecsSinceEpoch(qint64(closesAt));
    if (*closes <= core::nowFor(*this)) return QStringLiteral("app.chat_collab.poll_closes_past");
  }
  platform::detach(runCreatePoll(draft.question, draft.options, multiple, anonymous, closes),
                   QStringLiteral("chat poll"));
  return {};
}

QCoro::Task<void> ChatRoomScreen::runCreatePoll(QString question, QStringList options, bool multiple, bool anonymous,
                                                std::optional<QDateTime> closesAt) {
  platform::AliveGuard alive = lifetime_.guard();
  if (!pollActions_) pollActions_ = std::make_shared<MessageActions>(MessageActions::forRoom(container(), state_));
  // Kept by this task too: the screen may end (and drop its copy) while the call runs.
  const std::shared_ptr<MessageActions> actions = pollActions_;
  MessageActions::PollForm form;
  form.question = question;
  form.options = options;
  form.multiple = multiple;
  form.anonymous = anonymous;
  form.closesAt = closesAt;
  QCoro::Task<ActionNotice> creating = actions->createPoll(std::move(form));
  const ActionNotice notice = co_await std::move(creating);
  if (!alive || ended_) co_return;
  if (notice.error) emit toastRequested(chatActionErrorKey(*notice.error), {});
  scheduleRebuild();
}

QVariantMap ChatRoomScreen::insertText(const QString& text, int start, int end, const QString& insert) const {
  const TextInsertion r = insertAtCursor(text, start, end, insert);
  return {{QStringLiteral("text"), r.text}, {QStringLiteral("caret"), r.caret}};
}

void ChatRoomScreen::saveDraft(const QString& text) {
  if (!state_ || !editId_.isEmpty()) return;
  composerText_ = text;
  DraftStore& store = container().readNotifier(draftStoreProvider);
  store.putDraft(chatRoomKey(roomId_), text.trimmed().isEmpty() ? QString() : text);
  saveDraftContext(text);
}

void ChatRoomScreen::saveDraftContext(const QString& text) {
  if (!state_ || !editId_.isEmpty()) return;
  std::optional<ChatMessage> reply;
  if (const ChatMessage* target = messageById(replyId_))
    reply = *target;
  else if (draftReply_ && draftReply_->id == replyId_)
    reply = draftReply_;
  QMap<QString, QString> mentions;
  for (auto it = picked_.constBegin(); it != picked_.constEnd(); ++it)
    if (text.contains(u'@' + it.value())) mentions.insert(it.key(), it.value());
  container().readNotifier(draftStoreProvider).putContext(chatRoomKey(roomId_), draftContextFor(reply, text, mentions));
}

QString ChatRoomScreen::draftText() const {
  if (roomId_.isEmpty()) return {};
  return const_cast<ChatRoomScreen*>(this)->container().readNotifier(draftStoreProvider).draft(chatRoomKey(roomId_));
}

QCoro::Task<void> ChatRoomScreen::restoreDraft(QString roomId) {
  platform::AliveGuard alive = lifetime_.guard();
  DraftStore* store = &container().readNotifier(draftStoreProvider);
  QCoro::Task<void> loading = store->load();
  co_await std::move(loading);
  if (!alive || ended_ || roomId != roomId_) co_return;
  store = &container().readNotifier(draftStoreProvider);
  const QString key = chatRoomKey(roomId);
  const QString text = store->draft(key);
  // Only into an empty composer: what was typed since the screen opened stays.
  if (text.isEmpty() || !composerText_.isEmpty() || !editId_.isEmpty()) co_return;
  if (const std::optional<QJsonObject> context = store->context(key)) {
    const QJsonValue reply = context->value(QLatin1String("reply"));
    if (reply.isObject()) {
      try {
        draftReply_ = ChatMessage::fromJson(reply.toObject());
        replyId_ = draftReply_->id;
      } catch (const std::exception& e) {
        qWarning().noquote() << "[chat room] the draft's reply target is not readable:" << e.what();
      }
    }
    const QJsonObject mentions = context->value(QLatin1String("mentions")).toObject();
    for (auto it = mentions.constBegin(); it != mentions.constEnd(); ++it)
      if (it.value().isString()) picked_.insert(it.key(), it.value().toString());
  }
  emit composerChanged();
  emit draftRestored(text);
}

QList<ChatMessage> ChatRoomScreen::selectedMessages() const {
  QList<ChatMessage> out;
  for (const QString& id : selected_)
    if (const ChatMessage* m = messageById(id)) out.append(*m);
  std::sort(out.begin(), out.end(), [](const ChatMessage& a, const ChatMessage& b) { return a.seq < b.seq; });
  return out;
}

QVariantList ChatRoomScreen::selectionBar() const {
  SelectionInputs in;
  in.deleteWindowHours = deleteWindowHours_;
  in.selected = selectedMessages();
  in.myUserId = myUserId_;
  in.now = core::nowFor(*this);
  in.mayPost = mayPost_;
  in.detailKnown = state_ && state_->detail();
  in.hold = in.detailKnown && state_->detail()->room.legalHold;
  in.mayPin = mayPin_;
  in.pinned = in.selected.size() == 1 && pins_.contains(in.selected.first().id);
  in.favouriteStickers = favouriteStickers_;
  std::weak_ptr<ChatRoomState> weak = state_;
  in.plaintext = [weak](const QString& id) -> std::optional<QString> {
    auto s = weak.lock();
    return s ? s->plaintextOf(id) : std::nullopt;
  };
  QVariantList out;
  for (const SelectionButton& b : selectionButtons(in))
    out.append(QVariantMap{{QStringLiteral("id"), b.id},
                           {QStringLiteral("labelKey"), b.labelKey},
                           {QStringLiteral("enabled"), b.enabled}});
  return out;
}

QStringList ChatRoomScreen::selectedReactions() const {
  QStringList mine;
  if (selected_.size() != 1) return mine;
  if (const ChatMessage* m = messageById(selected_.first()))
    for (const ChatReaction& r : m->reactions)
      if (r.mine) mine.append(r.emoji);
  return mine;
}

void ChatRoomScreen::startSelection(const QString& id) {
  const ChatMessage* m = messageById(id);
  if (!m || m->isDeleted()) return;
  if (!isSelectableMessage(*m)) {
    emit toastRequested(QStringLiteral("app.chat_collab.cant_select"), {});
    return;
  }
  selected_ = {id};
  ++selectionRevision_;
  ensureStickers();
  emit selectionChanged();
}

void ChatRoomScreen::toggleSelection(const QString& id) {
  const ChatMessage* m = messageById(id);
  if (!m) return;
  const SelectionStep step = toggledSelection(selected_, *m);
  if (!step.toastKey.isEmpty()) emit toastRequested(step.toastKey, {});
  if (step.ids == selected_) return;
  selected_ = step.ids;
  ++selectionRevision_;
  ensureStickers();
  emit selectionChanged();
}

void ChatRoomScreen::ensureStickers() {
  if (selected_.size() != 1) return;
  const ChatMessage* m = messageById(selected_.first());
  if (!m || !m->gif || !m->gif->sticker.value_or(false)) return;
  if (!watchingStickers_) {
    watchingStickers_ = true;
    watch(stickersProvider, [this](const StickersState& stickers) {
      favouriteStickers_.clear();
      for (const StickerRef& f : stickers.favourites) favouriteStickers_.append(stickerKey(f.gif));
      ++selectionRevision_;
      emit selectionChanged();
    });
  }
  if (stickersAsked_ || container().read(stickersProvider).loaded) return;
  stickersAsked_ = true;
  platform::detach(container().readNotifier(stickersProvider).load(), QStringLiteral("chat stickers"));
}

void ChatRoomScreen::toggleStickerFavourite(const QString& id) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m || m->isDeleted() || !m->gif || !m->gif->sticker.value_or(false)) return;
  platform::detach(runStickerFavourite(*m->gif), QStringLiteral("chat sticker favourite"));
}

QCoro::Task<void> ChatRoomScreen::runStickerFavourite(ChatGif gif) {
  platform::AliveGuard alive = lifetime_.guard();
  QCoro::Task<QString> toggling = chat::toggleStickerFavourite(container(), std::move(gif));
  const QString toast = co_await std::move(toggling);
  if (alive) emit toastRequested(toast, {});
}

void ChatRoomScreen::closeSelection() {
  if (selected_.isEmpty()) return;
  selected_.clear();
  ++selectionRevision_;
  emit selectionChanged();
}

QStringList ChatRoomScreen::selectedInOrder() const {
  QStringList ids;
  for (const ChatMessage& m : selectedMessages()) ids.append(m.id);
  return ids;
}

QStringList ChatRoomScreen::forwardableSelection() const {
  // The server copies by id: an encrypted message would arrive as ciphertext elsewhere.
  QStringList ids;
  for (const ChatMessage& m : selectedMessages())
    if (isSelectableMessage(m) && !m.encrypted.value_or(false)) ids.append(m.id);
  return ids;
}

QString ChatRoomScreen::copySelected() {
  std::weak_ptr<ChatRoomState> weak = state_;
  const QString text = copyTextOf(selectedMessages(), [weak](const QString& id) -> std::optional<QString> {
    auto s = weak.lock();
    return s ? s->plaintextOf(id) : std::nullopt;
  });
  closeSelection();
  if (!text.isEmpty()) emit toastRequested(QStringLiteral("app.chat_collab.copied_picked"), {});
  return text;
}

void ChatRoomScreen::deleteSelected() {
  if (!state_ || selected_.isEmpty()) return;
  platform::detach(runDeleteSelected(selectedInOrder()), QStringLiteral("chat delete picked"));
}

QCoro::Task<void> ChatRoomScreen::runDeleteSelected(QStringList ids) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomState> s = state_;
  for (const QString& id : ids) {
    QCoro::Task<void> deleting = s->deleteMessage(id);
    co_await std::move(deleting);
    if (!alive || s->disposed()) co_return;
    if (s->lastSendError()) {
      // The ones already gone stay gone; the rest stay picked.
      emit toastRequested(errorKeyOf(*s->lastSendError()), {});
      co_return;
    }
  }
  closeSelection();
}

void ChatRoomScreen::showReceipts(const QString& id) {
  const ChatMessage* m = messageById(id);
  if (!state_ || !m || isLocalId(id)) return;
  platform::detach(runReceipts(*m), QStringLiteral("chat receipts"));
}

QCoro::Task<void> ChatRoomScreen::runReceipts(ChatMessage message) {
  platform::AliveGuard alive = lifetime_.guard();
  MessageActions actions = MessageActions::forRoom(container(), state_);
  QCoro::Task<MessageActions::Receipts> loading = actions.showReceipts(std::move(message), myUserId_);
  const MessageActions::Receipts got = co_await std::move(loading);
  if (!alive || ended_) co_return;
  if (!got.rows) {
    emit toastRequested(QStringLiteral("app.chat.err.generic"), {});
    co_return;
  }
  receipts_.clear();
  for (const ReceiptRow& r : *got.rows) {
    QVariantMap args;
    if (r.at) args.insert(QStringLiteral("time"), collabTime(r.at->dateTime()));
    receipts_.append(QVariantMap{{QStringLiteral("userId"), r.userId},
                                 {QStringLiteral("name"), r.displayName},
                                 {QStringLiteral("lineKey"), r.lineKey},
                                 {QStringLiteral("args"), args}});
  }
  emit receiptsChanged();
  emit receiptsReady();
}

void ChatRoomScreen::callMembers() {
  if (!state_) return;
  callUnavailable_ = false;
  emit callChanged();
  platform::detach(runCallMembers(), QStringLiteral("chat call members"));
}

QCoro::Task<void> ChatRoomScreen::runCallMembers() {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<ChatRoomsService> service = container().read(roomServiceProvider);
  CallTargets targets;
  try {
    QCoro::Task<CallTargets> asking = service->getCallTargets(roomId_);
    targets = co_await std::move(asking);
  } catch (const std::exception&) {
    targets = CallTargets{};  // any failure: nobody to call
  }
  if (!alive || ended_) co_return;
  if (direct_) {
    for (const CallTarget& t : targets.members) {
      if (t.userId != peerUserId_.value_or(QString()) || t.extension.value_or(QString()).isEmpty()) continue;
      QCoro::Task<void> dialling = runDial(*t.extension, false);
      co_await std::move(dialling);
      co_return;
    }
    callUnavailable_ = true;
    emit callChanged();
    co_return;
  }
  callTargets_.clear();
  if (targets.conference)
    callTargets_.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("chat-call-conference")},
                                    {QStringLiteral("kind"), QStringLiteral("conference")},
                                    {QStringLiteral("title"), targets.conference->name},
                                    {QStringLiteral("subtitle"), targets.conference->extension},
                                    {QStringLiteral("number"), targets.conference->extension}});
  for (const CallTarget& t : targets.members) {
    if (t.extension.value_or(QString()).isEmpty()) continue;
    callTargets_.append(QVariantMap{{QStringLiteral("key"), QStringLiteral("chat-call-member-") + t.userId},
                                    {QStringLiteral("kind"), QStringLiteral("member")},
                                    {QStringLiteral("title"), t.displayName},
                                    {QStringLiteral("subtitle"), *t.extension},
                                    {QStringLiteral("number"), *t.extension}});
  }
  callUnavailable_ = callTargets_.isEmpty();
  emit callChanged();
  if (!callTargets_.isEmpty()) emit callTargetsReady();
}

void ChatRoomScreen::startRoomCall(bool video) {
  if (!state_) return;
  callUnavailable_ = false;
  emit callChanged();
  platform::detach(runStartRoomCall(video), QStringLiteral("chat room call start"));
}

QCoro::Task<void> ChatRoomScreen::runStartRoomCall(bool video) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<ChatCollabService> collab = container().read(collabServiceProvider);
  std::optional<ChatCall> call;
  std::optional<ChatError> failure;
  try {
    QCoro::Task<ChatCall> starting = collab->startRoomCall(roomId_, video);
    call = co_await std::move(starting);
  } catch (const ChatError& e) {
    failure = e;
  }
  if (!alive || ended_) co_return;
  if (failure) {
    // A server without room calls: a voice call of a direct room rings the peer instead.
    if (!failure->code && direct_ && !video) {
      QCoro::Task<void> calling = runCallMembers();
      co_await std::move(calling);
    } else {
      emit toastRequested(chatActionErrorKey(*failure), {});
    }
    co_return;
  }
  QCoro::Task<void> dialling = runDial(call->dial, video);
  co_await std::move(dialling);
}

void ChatRoomScreen::dialNumber(const QString& number, bool video) {
  if (number.trimmed().isEmpty()) return;
  platform::detach(runDial(number.trimmed(), video), QStringLiteral("chat dial"));
}

QCoro::Task<void> ChatRoomScreen::runDial(QString number, bool video) {
  platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<recents::CallPlacer> placer = container().read(recents::callPlacerProvider);
  try {
    QCoro::Task<void> dialling = placer->dial(number, video);
    co_await std::move(dialling);
  } catch (const std::exception& e) {
    if (!alive) co_return;
    qWarning().noquote() << "[chat room] the call did not start:" << e.what();
    emit toastRequested(QStringLiteral("app.chat.call_failed"), {});
  }
}

void ChatRoomScreen::clearNotice() {
  noticeKey_.clear();
  emit changed();
}

}  // namespace tarn::chat

/*
 * Fetches pages of a room's shared items, turns them into display rows and keeps a keyed list
 * model in step with them. Loads run as detached coroutines that capture the tab, query and
 * cursor, and check on resuming that the object still exists before touching it. Items, sender
 * names and pictures arrive separately and in no fixed order, so each arrival goes through one
 * full rebuild of the rows. A fresh load drops the items first, while names and pictures stay and
 * are reused across tabs.
 */
#include "app/chat/media/shared_media.h"

#include "app/chat/media/media_types.h"
#include "app/chat/media/media_viewer.h"
#include "app/chat/message/attachment_thumbnails.h"
#include "app/chat/public/chat_rooms_service.h"
#include "app/chat/public/file_kind_of.h"
#include "app/chat/service/chat_images.h"
#include "app/chat/service/chat_media.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QUrl>

namespace tarn::chat::media {

namespace {

constexpr int kPageSize = 50;
constexpr platform::Millis kSearchSettle{300};

QString stamp(const ChatMessage& m, const QLocale& locale) {
  return locale.toString(m.createdAt.dateTime().toLocalTime(), QLocale::ShortFormat);
}

}  // namespace

// The arguments are taken by value because this is a coroutine: its frame keeps the copies while
// the request is in flight. A query of spaces only counts as no query, and `q` then gets no value
// instead of an empty string.
QCoro::Task<SharedPage> SharedMediaApi::page(QString roomId, QString kind, QString query,
                                             std::optional<QString> cursor) const {
  const QString q = query.trimmed();
  core::OptionalPairs params{{QStringLiteral("kind"), kind},
                             {QStringLiteral("limit"), QString::number(kPageSize)},
                             {QStringLiteral("q"), q.isEmpty() ? std::nullopt : std::optional<QString>(q)},
                             {QStringLiteral("cursor"), cursor}};
  platform::RequestOptions request =
      compose(QStringLiteral("GET"),
              core::ApiPath(QStringLiteral("chat/rooms")).id(roomId).seg(QStringLiteral("shared")), params);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  const QJsonObject o = objectOf(reply);
  SharedPage page;
  for (const QJsonValue& v : o.value(QStringLiteral("items")).toArray()) {
    const QJsonObject item = v.toObject();
    page.items.append({item.value(QStringLiteral("kind")).toString(),
                       ChatMessage::fromJson(item.value(QStringLiteral("message")).toObject())});
  }
  const QJsonValue next = o.value(QStringLiteral("next_cursor"));
  // An absent, null or empty cursor leaves `nextCursor` unset, which is how the last page is
  // recognised.
  if (next.isString() && !next.toString().isEmpty()) page.nextCursor = next.toString();
  co_return page;
}

// Maps user ids to display names. If an id were listed twice, the later entry would win.
QCoro::Task<QHash<QString, QString>> SharedMediaApi::memberNames(QString roomId) const {
  platform::RequestOptions request =
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("chat/rooms")).id(roomId));
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  QHash<QString, QString> names;
  for (const QJsonValue& v : objectOf(reply).value(QStringLiteral("members")).toArray()) {
    const QJsonObject m = v.toObject();
    names.insert(m.value(QStringLiteral("user_id")).toString(), m.value(QStringLiteral("display_name")).toString());
  }
  co_return names;
}

// Pure function of its arguments, so it can be run again whenever a name or picture arrives. Rows
// keep the order of `items`, and an item skipped with `continue` leaves no trace, not even a month
// header.
QList<SharedRow> sharedRows(const QString& tab, const QList<SharedItem>& items, const QHash<QString, QString>& names,
                            const QHash<QString, QString>& pictures, const QLocale& locale) {
  QList<SharedRow> rows;
  QString lastMonth;
  for (const SharedItem& item : items) {
    const ChatMessage& m = item.message;
    SharedRow r;
    r.key = r.messageId = m.id;
    r.kind = tab;
    // An unknown or missing sender gives an empty string, which the branches below test to leave
    // the name out.
    const QString sender = names.value(m.senderUserId.value_or(QString()));
    if (tab == u"media") {
      if (!m.attachment) continue;
      // The month is taken in local time, so a message sent close to midnight UTC can fall into
      // the neighbouring month.
      const QDate day = m.createdAt.dateTime().toLocalTime().date();
      const QString month = QStringLiteral("chat-shared-month-%1-%2").arg(day.year()).arg(day.month());
      if (month != lastMonth) {
        // A header row before each run of one month (a month may come back later in the list).
        SharedRow header;
        // The row count makes the key unique when a month comes back. Three photos of May 2024
        // after their header fill rows 0 to 3, so an April header next gets
        // "month:4:chat-shared-month-2024-4", and a second May header would get a different number
        // from the first.
        header.key = QStringLiteral("month:%1:").arg(rows.size()) + month;
        header.kind = QStringLiteral("month");
        header.monthKey = month;
        header.monthText = locale.toString(day, QStringLiteral("MMMM yyyy"));
        rows.append(header);
        lastMonth = month;
      }
      r.video = playableKind(*m.attachment) == u"video";
      // A missing length counts as 0, and a video with length 0 shows no duration at all.
      if (r.video && m.attachment->durationMs.value_or(0) > 0)
        r.duration = formatClipDuration(*m.attachment->durationMs);
      r.titleKey = r.video ? QStringLiteral("app.chatshared.video") : QStringLiteral("app.chatshared.photo");
      r.imageSource = pictures.value(m.attachment->id);
    } else if (tab == u"voice") {
      QStringList line;
      if (!sender.isEmpty()) line.append(sender);
      line.append(stamp(m, locale));
      r.subtitle = line.join(QStringLiteral(" · "));
      // A voice message without an attachment or a known length still gets a row; the title key
      // then stands in for the duration.
      if (m.attachment && m.attachment->durationMs)
        r.duration = formatClipDuration(*m.attachment->durationMs);
      else
        r.titleKey = QStringLiteral("app.chatshared.voice");
    } else if (tab == u"links") {
      std::optional<QString> url;
      if (m.linkPreview) url = m.linkPreview->url;
      // The preview's address comes first; the message text is searched only when there is no
      // preview or its address is empty.
      if (!url || url->isEmpty()) url = firstLinkInText(m.body);
      if (!url) continue;
      r.url = *url;
      r.host = QUrl(*url).host();
      r.subtitle = stamp(m, locale);
    } else {
      if (!m.attachment) continue;
      const ChatAttachment& a = *m.attachment;
      const FileKind k = fileKindOf(a.fileName, a.contentType);
      r.fileKind = fileKindName(k);
      r.colour = fileKindColour(k);
      // A generic file name tells the reader nothing, so the sender takes its place: `title` then
      // carries the sender while `titleKey` selects the wording around it. The sender joins the
      // subtitle only when the real file name is the title, so it doesn't appear twice.
      const bool generic = isGenericFileName(a.fileName);
      if (!generic)
        r.title = a.fileName;
      else if (!sender.isEmpty())
        r.titleKey = QStringLiteral("app.chatshared.file_from"), r.title = sender;
      else
        r.titleKey = QStringLiteral("app.chatshared.file_unnamed");
      r.typeKey = QStringLiteral("app.chatshared.type_") + r.fileKind;
      QStringList parts{formatFileSizeShort(a.sizeBytes, locale)};
      if (!generic && !sender.isEmpty()) parts.append(sender);
      parts.append(stamp(m, locale));
      r.subtitle = parts.join(QStringLiteral(" · "));
    }
    rows.append(r);
  }
  return rows;
}

// The model identifies rows by `key`, so keys must be unique within a list: message ids for items,
// numbered keys for month headers.
SharedMediaState::SharedMediaState(QObject* parent)
    : ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<SharedRow>>(
          [](const SharedRow& r) { return r.key; },
          std::vector<platform::ListRole<SharedRow>>{
              platform::listRole("messageId", &SharedRow::messageId), platform::listRole("kind", &SharedRow::kind),
              platform::listRole("monthKey", &SharedRow::monthKey),
              platform::listRole("monthText", &SharedRow::monthText), platform::listRole("title", &SharedRow::title),
              platform::listRole("titleKey", &SharedRow::titleKey),
              platform::listRole("subtitle", &SharedRow::subtitle),
              platform::listRole("fileKind", &SharedRow::fileKind), platform::listRole("colour", &SharedRow::colour),
              platform::listRole("video", &SharedRow::video), platform::listRole("duration", &SharedRow::duration),
              platform::listRole("url", &SharedRow::url), platform::listRole("host", &SharedRow::host),
              platform::listRole("typeKey", &SharedRow::typeKey),
              platform::listRole("imageSource", &SharedRow::imageSource)})) {}

// Ending the lifetime first makes the guards held by suspended coroutines false, so they return
// without touching the members.
SharedMediaState::~SharedMediaState() { lifetime_.end(); }

void SharedMediaState::setRoomId(const QString& id) {
  if (id == roomId_) return;
  roomId_ = id;
  emit changed();
  if (started_) load(false);
}

void SharedMediaState::setTab(int tab) {
  // Out of range values are clamped to the four tabs: -1 becomes 0 and 7 becomes 3. `tab_` must be
  // set before `load`, which hands it to the request and rebuilds by it.
  tab = std::clamp(tab, 0, int(kSharedTabs.size()) - 1);
  if (tab == tab_) return;
  tab_ = tab;
  if (started_) load(false);
  emit changed();
}

void SharedMediaState::setSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  // `search_` already holds the new text while the timer waits, so a tab change in between loads
  // with it at once, and `load` cancels the timer.
  debounce_ = container().read(core::timersProvider)->singleShot(kSearchSettle, [this] { load(false); });
  emit changed();
}

void SharedMediaState::start() {
  if (started_) return;
  started_ = true;
  platform::detach(loadNames(), QStringLiteral("chat shared names"));
  load(false);
}

// `more` continues from the stored cursor and does nothing without one; otherwise the list starts
// again from the first page. Clearing `items_` and `error_` together is what makes `loading()`
// true until the answer comes.
void SharedMediaState::load(bool more) {
  if (roomId_.isEmpty()) return;
  debounce_.cancel();
  const std::optional<QString> cursor = more ? nextCursor_ : std::nullopt;
  if (more && !cursor) return;
  if (!more) {
    items_.reset();
    error_ = false;
    rebuild();
  }
  platform::detach(runLoad(more, tab_, search_, cursor), QStringLiteral("chat shared page"));
}

QCoro::Task<void> SharedMediaState::runLoad(bool more, int tab, QString query, std::optional<QString> cursor) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  SharedPage page;
  // A thrown request error becomes a failed outcome here, so it can be shown through `error_` and
  // not end the detached task.
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<SharedPage> asking = api->group<SharedMediaApi>().page(roomId_, kSharedTabs.at(tab), query, cursor);
    page = co_await std::move(asking);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    // `alive` has to be tested first, since `tab_` belongs to an object that may be gone. A
    // failure for a tab no longer shown is dropped too, so it can't mark the current tab as
    // failed.
    if (!alive || tab != tab_) co_return;
    qInfo().noquote() << "[chat shared] page not loaded:" << qUtf8Printable(platform::describeError(ran.failure()));
    // `items_` is left alone, so a failed further page keeps the rows already shown.
    error_ = true;
    rebuild();
    co_return;
  }
  if (!alive || tab != tab_) co_return;  // another tab is shown now
  // A further page is appended to what is there: 50 items plus a page of 20 give 70. A first page
  // starts from an empty list.
  QList<SharedItem> items = more && items_ ? *items_ : QList<SharedItem>();
  items.append(page.items);
  items_ = items;
  nextCursor_ = page.nextCursor;
  if (kSharedTabs.at(tab) == u"media") {
    for (const SharedItem& i : page.items) {
      const ChatAttachment* a = i.message.attachment ? &*i.message.attachment : nullptr;
      if (!a || pictures_.contains(a->id)) continue;
      // A video shows only its thumbnail; a picture its thumbnail, else itself when small.
      const bool thumbnail = a->hasThumbnail.value_or(false);
      // An unknown `hasThumbnail` counts as none. A picture of exactly `kWholeTilePictureBytes` is
      // still fetched whole; one byte more is skipped.
      if (!thumbnail && (playableKind(*a) == u"video" || a->sizeBytes > kWholeTilePictureBytes ||
                         !isImageFile(a->fileName, a->contentType)))
        continue;
      // The empty entry marks the picture as requested, so the `contains` test above stops a
      // second download when the same attachment turns up again. Until the bytes arrive the row
      // has an empty image source.
      pictures_.insert(a->id, QString());
      platform::detach(loadPicture(*a), QStringLiteral("chat shared picture"));
    }
  }
  rebuild();
}

QCoro::Task<void> SharedMediaState::loadNames() {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QHash<QString, QString>> asking = api->group<SharedMediaApi>().memberNames(roomId_);
    QHash<QString, QString> names = co_await std::move(asking);
    if (!alive) co_return;
    names_ = std::move(names);
    // The first page may have been shown before the names came, so its rows are built again with
    // them.
    rebuild();
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.media", "no member names: the rows say \"unnamed\"", ran.failure());
  }
}

QCoro::Task<void> SharedMediaState::loadPicture(ChatAttachment attachment) {
  platform::AliveGuard alive = lifetime_.guard();
  platform::ProviderContainer& c = container();
  const QString attachmentId = attachment.id;
  QCoro::Task<QByteArray> downloading = tilePicture(c.read(chatMediaCacheProvider), c.read(core::apiClientProvider),
                                                    c.read(roomServiceProvider), attachment);
  const QByteArray bytes = co_await std::move(downloading);
  // The size is checked again on the bytes received, because they are about to be held in memory
  // as base64, which is a third larger. Returning here leaves the empty entry in place.
  if (!alive || bytes.isEmpty() || bytes.size() > kWholeTilePictureBytes) co_return;
  const QByteArray type =
      bytes.startsWith("\x89PNG") ? QByteArrayLiteral("image/png") : QByteArrayLiteral("image/jpeg");
  pictures_.insert(attachmentId, QString::fromLatin1("data:" + type + ";base64," + bytes.toBase64()));
  rebuild();
}

// Without items the model is emptied. `changed` is emitted even when the model refuses the rows,
// because the loading, error and cursor state may have changed as well.
void SharedMediaState::rebuild() {
  const QList<SharedRow> rows =
      items_ ? sharedRows(kSharedTabs.at(tab_), *items_, names_, pictures_, QLocale()) : QList<SharedRow>();
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError& e) {
    qWarning().noquote() << "[chat shared] rows not shown:" << e.what();
  }
  emit changed();
}

// The pointer goes into `items_` and is valid only until the next load replaces that list, so
// callers must copy what they need before suspending.
const ChatMessage* SharedMediaState::messageById(const QString& id) const {
  if (!items_) return nullptr;
  for (const SharedItem& i : *items_)
    if (i.message.id == id) return &i.message;
  return nullptr;
}

bool SharedMediaState::openInViewer(QObject* viewer, const QString& messageId) {
  auto* v = qobject_cast<MediaViewerState*>(viewer);
  if (!v || !items_) return false;
  QList<ChatMessage> messages;
  // Messages go over in list order, without the month headers, since those exist only as rows.
  for (const SharedItem& i : *items_) messages.append(i.message);
  return v->openMessages(messages, messageId);
}

void SharedMediaState::saveFile(const QString& messageId) {
  const ChatMessage* m = messageById(messageId);
  if (!m || !m->attachment) return;
  // The lambda captures nothing and gets everything as parameters, which the coroutine frame
  // copies. Captures would die with the lambda when `saveFile` returns, while the download is
  // still running.
  auto run = [](SharedMediaState* self, platform::AliveGuard alive, ChatAttachment a,
                QString folder) -> QCoro::Task<void> {
    QCoro::Task<std::optional<QString>> saving = saveChatFile(self->container(), a.id, a.fileName, a.sizeBytes, folder);
    const std::optional<QString> path = co_await std::move(saving);
    if (!alive) co_return;
    self->noticeKey_ =
        path ? QStringLiteral("app.chat_media.saved") : QStringLiteral("app.chat_extras.download_failed");
    emit self->changed();
  };
  platform::detach(run(this, lifetime_.guard(), *m->attachment, saveFolder_), QStringLiteral("chat shared save"));
}

}  // namespace tarn::chat::media

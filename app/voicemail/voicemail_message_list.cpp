/*
 * Shows one mailbox folder as a paged list of messages and turns those messages into the rows QML
 * draws. open() reads the mailbox and folder from the screen, replaces list_ and starts the first
 * page. When the paged list reports a change, rebuildRows() makes the rows afresh from the
 * messages, the user's rights and memberNames_. It then emits the screen's `changed`, which comes
 * back to this object through redraw(). loadMemberNames() runs beside the paging and rebuilds the
 * rows once the names arrive, so messages and names may come in either order.
 */
#include "app/voicemail/voicemail_message_list.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/voicemail/voicemail_screen_state.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>

namespace tarn::voicemail {

namespace {

// Rounds to the nearest second and writes minutes and two-digit seconds: 65400 ms gives 65 seconds
// and "1:05", and 59500 ms rounds up to "1:00". A negative length counts as 0 and gives "0:00".
// Hours are not split off, so an hour is "60:00".
QString minutesText(qint64 ms) {
  const qint64 seconds = (std::max<qint64>(ms, 0) + 500) / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The role names are what the QML delegates bind to, so renaming one here needs the same change
// there. isNew is worked out from the folder on each read and is not stored in the row.
std::vector<platform::ListRole<VoicemailRow>> rowRoles() {
  using R = VoicemailRow;
  return {
      {"messageId", [](const R& r) { return QVariant(r.message.id); }},
      {"title", [](const R& r) { return QVariant(r.title); }},
      {"subtitle", [](const R& r) { return QVariant(r.subtitle); }},
      {"duration", [](const R& r) { return QVariant(r.duration); }},
      {"durationMs", [](const R& r) { return QVariant(r.message.durationMs); }},
      {"isNew", [](const R& r) { return QVariant(r.message.folder == u"new"); }},
      {"urgent", [](const R& r) { return QVariant(r.message.urgent); }},
      {"choices", [](const R& r) { return QVariant(r.choices); }},
  };
}

// The keys are the action names that allowedActions() returns. An action added there needs an
// entry here, since value() gives an empty text key for an unknown action and the menu entry would
// lose its label.
const QHash<QString, QString>& choiceLabels() {
  static const QHash<QString, QString> labels{{QStringLiteral("call"), QStringLiteral("app.history.call_back")},
                                              {QStringLiteral("claim"), QStringLiteral("app.vm.claim")},
                                              {QStringLiteral("release"), QStringLiteral("app.vm.release")},
                                              {QStringLiteral("new"), QStringLiteral("app.vm.mark_new")},
                                              {QStringLiteral("old"), QStringLiteral("app.vm.mark_old")},
                                              {QStringLiteral("saved"), QStringLiteral("app.vm.save")},
                                              {QStringLiteral("transcript"), QStringLiteral("app.vm.transcript")},
                                              {QStringLiteral("export"), QStringLiteral("app.export.save")},
                                              {QStringLiteral("delete"), QStringLiteral("app.vm.delete")}};
  return labels;
}

}  // namespace

// The screen is the QObject parent and so deletes this object, while rows_ stays with the
// unique_ptr. The message id is the row key, which lets the model tell the same message apart from
// a new one between two setItems() calls.
VoicemailMessageList::VoicemailMessageList(VoicemailScreenState& screen)
    : QObject(&screen),
      screen_(screen),
      rows_(std::make_unique<platform::KeyedListModel<VoicemailRow, QString>>(
          [](const VoicemailRow& r) { return r.message.id; }, rowRoles())) {}

VoicemailMessageList::~VoicemailMessageList() {
  if (list_) list_->dispose();
}

QAbstractItemModel* VoicemailMessageList::rows() const { return rows_.get(); }

// The order of the tests matters. An error counts as "error" only while there are no messages;
// once some are listed, a failed later page leaves the phase at "rows" and is told by
// moreProblem() instead. "empty" needs a finished load, so a list still waiting for its first page
// is "loading".
QString VoicemailMessageList::phase() const {
  if (!list_) return QStringLiteral("loading");
  if (list_->error() && list_->items().isEmpty()) return QStringLiteral("error");
  if (!list_->loaded()) return QStringLiteral("loading");
  return list_->items().isEmpty() ? QStringLiteral("empty") : QStringLiteral("rows");
}

bool VoicemailMessageList::hasMore() const { return list_ && list_->nextCursor().has_value(); }
bool VoicemailMessageList::loadingMore() const { return list_ && list_->loading() && !list_->items().isEmpty(); }

QString VoicemailMessageList::moreProblem() const {
  if (!list_ || !list_->error() || list_->items().isEmpty()) return {};
  return list_->error()->unreachable ? QStringLiteral("app.vm.more_failed_offline")
                                     : QStringLiteral("app.vm.more_failed");
}

void VoicemailMessageList::loadMore() {
  if (list_) platform::detach(list_->loadMore(), QStringLiteral("[vm] more"));
}

QList<VoicemailMessage> VoicemailMessageList::items() const {
  return list_ ? list_->items() : QList<VoicemailMessage>();
}

// Searches just the pages loaded so far, so a message on a later page gives nullopt, the same as
// an unknown or empty id.
std::optional<VoicemailMessage> VoicemailMessageList::messageOf(const QString& id) const {
  if (!list_ || id.isEmpty()) return std::nullopt;
  for (const VoicemailMessage& m : list_->items())
    if (m.id == id) return m;
  return std::nullopt;
}

// The pointer goes into the model's rows. Use it at once and don't keep it past the next
// rebuildRows() or open(), which replace them.
const VoicemailRow* VoicemailMessageList::rowOf(const QString& id) const {
  for (int i = 0; i < rows_->size(); ++i)
    if (rows_->at(i).message.id == id) return &rows_->at(i);
  return nullptr;
}

// Mailbox, folder and client are copied into the page reader, so a list keeps asking for the
// mailbox it was opened for even if the selection changes while a page is on its way.
void VoicemailMessageList::open() {
  if (list_) list_->dispose();
  const QString box = screen_.selectedBoxId();
  const QString folder = screen_.folder();
  QPointer<VoicemailMessageList> self(this);
  std::shared_ptr<core::ApiClient> client = screen_.api();
  list_ = core::PagedList<VoicemailMessage>::create(
      [client, box, folder](std::optional<QString> cursor) -> QCoro::Task<core::PagedList<VoicemailMessage>::Page> {
        // After the wait below, the coroutine touches just its own locals. Captures live in the
        // lambda and not in the coroutine frame, so reading one after co_await would depend on the
        // lambda still being there.
        QCoro::Task<core::CursorPage<VoicemailMessage>> reading =
            core::runApiCall<core::CursorPage<VoicemailMessage>>([client, box, folder, cursor]() {
              return client->group<VoicemailApi>().listMessagePage(box, folder, cursor);
            });
        core::CursorPage<VoicemailMessage> page = co_await std::move(reading);
        co_return core::PagedList<VoicemailMessage>::Page{std::move(page.items), std::move(page.nextCursor)};
      },
      [self] {
        if (self) self->rebuildRows();
      });
  // Clears the former folder's rows at once instead of leaving them until the first page arrives.
  // list_ must be set before refresh() starts, because the change callback reads the messages
  // through it.
  rows_->setItems({});
  platform::detach(list_->refresh(), QStringLiteral("[vm] messages"));
}

// Builds every row again, since a change of rights, claim or member names can alter the subtitle
// and menu of messages that did not change themselves.
void VoicemailMessageList::rebuildRows() {
  const MessageRights r = screen_.rights();
  const VoicemailBox* box = screen_.selectedBox();
  QList<VoicemailRow> rows;
  for (const VoicemailMessage& m : items()) {
    VoicemailRow row;
    row.message = m;
    row.title = messageTitle(m);
    // The time must stay the first part: the screen's detail() drops everything up to the first
    // middle dot and puts its own time in front.
    QStringList parts{QLocale().toString(m.receivedAt.toLocalTime(), QLocale::ShortFormat)};
    if (m.urgent) parts << voicemailText(QStringLiteral("app.vm.urgent"));
    if (m.transcriptStatus == u"failed") parts << voicemailText(QStringLiteral("app.vm.row_transcript_failed"));
    const HandledBy handled = handledBy(m, box && box->shared, r.myUserId, memberNames_);
    if (!handled.key.isEmpty()) parts << voicemailText(handled.key, {{QStringLiteral("name"), handled.name}});
    row.subtitle = parts.join(QStringLiteral(" \u00B7 "));
    row.duration = minutesText(m.durationMs);
    // The menu keeps the order of allowedActions(). The key joins action and message id, so
    // deleting message m7 gets "vm-delete-m7" and stays distinct from the same action on another
    // row.
    for (const QString& action : allowedActions(m, r))
      row.choices.append(QVariantMap{{QStringLiteral("value"), action},
                                     {QStringLiteral("label"), voicemailText(choiceLabels().value(action))},
                                     {QStringLiteral("key"), QStringLiteral("vm-%1-%2").arg(action, m.id)},
                                     {QStringLiteral("destructive"), action == u"delete"}});
    rows.append(row);
  }
  rows_->setItems(rows);
  // Goes to the screen and not to this object's own signal: the screen passes it on to redraw()
  // here and in the player, so one emit refreshes all three.
  emit screen_.changed();
}

// Names matter just for a shared mailbox. For another one they are dropped, and the rows are
// rebuilt only if there was something to drop.
void VoicemailMessageList::loadMemberNames() {
  const VoicemailBox* box = screen_.selectedBox();
  if (!box || !box->shared) {
    if (!memberNames_.isEmpty()) {
      memberNames_.clear();
      rebuildRows();
    }
    return;
  }
  QPointer<VoicemailMessageList> self(this);
  // Client, id and self are passed as parameters because those are copied into the coroutine
  // frame, while captures would end with this temporary lambda. The id is copied too, as box
  // points into the screen's mailbox list, which a reload replaces.
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QString id, QPointer<VoicemailMessageList> self) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QList<MailboxMember>>> fetching =
            platform::valueOrNothing([&] { return fetchMailboxMembers(api, id); }, "voicemail",
                                     "the mailbox members were not read; the names stay as they were");
        const std::optional<QList<MailboxMember>> members = co_await std::move(fetching);
        // A failed read keeps the former names. The id test drops an answer that arrives after the
        // user moved to another mailbox, whose members would otherwise be overwritten.
        if (!members || !self || self->screen_.selectedBoxId() != id) co_return;
        // Cleared before filling, so someone who left the mailbox does not keep a name here.
        self->memberNames_.clear();
        for (const MailboxMember& m : *members) self->memberNames_.insert(m.userId, m.displayName);
        self->rebuildRows();
      }(screen_.api(), box->id, self),
      QStringLiteral("[vm] members"));
}

}  // namespace tarn::voicemail

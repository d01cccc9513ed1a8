/*
 * Holds the state of the voicemail screen: the mailboxes, the selected mailbox, folder and
 * message, and the rights that follow from them. start() leads to loadMailboxes(), which reads the
 * user and the mailboxes, keeps or picks a selection, opens the message list and follows changes
 * of shared mailboxes. The list and the player are children that read their selection from here.
 * They signal through this object's `changed`, which is passed on to their redraw(), so a change
 * in one refreshes the others.
 */
#include "app/voicemail/voicemail_screen_state.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/realtime/shared_voicemail_stream.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/registry/shell_services.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>

namespace tarn::voicemail {

// Without shell services the key itself comes back, so callers get some text in either case.
QString voicemailText(const QString& key, const QVariantMap& args) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

// A name of nothing but spaces counts as missing and gives way to the number, then to the text for
// an unknown caller.
QString messageTitle(const VoicemailMessage& m) {
  if (!m.callerName.trimmed().isEmpty()) return m.callerName.trimmed();
  if (!m.callerNumber.isEmpty()) return m.callerNumber;
  return voicemailText(QStringLiteral("app.history.unknown"));
}

// The order here is the order of the menu. For example, a plain member of a shared mailbox sees a
// new, unclaimed message with a number as call, claim, old, saved, transcript, export. Once that
// member claims it, claim becomes release and delete is added.
QStringList allowedActions(const VoicemailMessage& m, const MessageRights& r) {
  const bool manage = r.owns || r.sharedRole;
  const std::optional<QString>& claimer = m.claimedByUserId;
  QStringList out;
  if (!m.callerNumber.isEmpty()) out << QStringLiteral("call");
  if (r.sharedRole && !claimer) out << QStringLiteral("claim");
  // A claim can be given up by the member who holds it or by a supervisor. The supervisor flag
  // counts just together with sharedRole.
  if (r.sharedRole && claimer && (*claimer == r.myUserId || r.supervisor)) out << QStringLiteral("release");
  if (manage && m.folder != u"new") out << QStringLiteral("new");
  if (manage && m.folder == u"new") out << QStringLiteral("old");
  if (manage && m.folder != u"saved") out << QStringLiteral("saved");
  out << QStringLiteral("transcript") << QStringLiteral("export");
  // In a shared mailbox a member must hold the claim to delete, unless they are a supervisor; an
  // owner needs no claim.
  if (r.owns || (r.sharedRole && (r.supervisor || (claimer && *claimer == r.myUserId))))
    out << QStringLiteral("delete");
  return out;
}

// An empty key means there is nothing to say: the mailbox is not shared or the message is
// unclaimed. If the claimer's name is unknown, as before the member names have loaded, the text
// speaks of a colleague without a name.
HandledBy handledBy(const VoicemailMessage& m, bool shared, const QString& myUserId,
                    const QHash<QString, QString>& memberNames) {
  if (!shared || !m.claimedByUserId) return {};
  if (*m.claimedByUserId == myUserId) return {QStringLiteral("app.vm.handled_you"), {}};
  const QString name = memberNames.value(*m.claimedByUserId);
  if (!name.isEmpty()) return {QStringLiteral("app.vm.handled_by"), name};
  return {QStringLiteral("app.vm.handled_colleague"), {}};
}

VoicemailScreenState::VoicemailScreenState(QObject* parent)
    : ViewModel(parent),
      boxModel_(std::make_unique<platform::KeyedListModel<MailboxChoice, QString>>(
          [](const MailboxChoice& c) { return c.id; },
          std::vector<platform::ListRole<MailboxChoice>>{
              {"mailboxId", [](const MailboxChoice& c) { return QVariant(c.id); }},
              {"label", [](const MailboxChoice& c) { return QVariant(c.label); }}})),
      actions_(new VoicemailMessageActions(*this)),
      player_(new VoicemailMessagePlayer(*this)),
      messages_(new VoicemailMessageList(*this)) {
  // redraw() just emits the child's own `changed`. Connecting that signal back to the screen's
  // would make an endless loop.
  connect(this, &VoicemailScreenState::changed, player_, &VoicemailMessagePlayer::redraw);
  connect(this, &VoicemailScreenState::changed, messages_, &VoicemailMessageList::redraw);
}

VoicemailScreenState::~VoicemailScreenState() = default;

QAbstractItemModel* VoicemailScreenState::mailboxes() const { return boxModel_.get(); }

int VoicemailScreenState::mailboxIndex() const {
  for (int i = 0; i < boxes_.size(); ++i)
    if (boxes_[i].id == selectedBoxId_) return i;
  return -1;
}

// Points into boxes_, which a reload replaces, so don't keep the pointer across a wait. Null means
// that no mailbox is selected.
const VoicemailBox* VoicemailScreenState::selectedBox() const {
  for (const VoicemailBox& b : boxes_)
    if (b.id == selectedBoxId_) return &b;
  return nullptr;
}

// Empty while loading or after a failure, as it is not known then whether the user has a mailbox.
// With no mailbox of their own it leads to the setup page; otherwise there is a location just
// while their own mailbox is the one shown.
QString VoicemailScreenState::settingsLocation() const {
  if (phase_ != u"ready" && phase_ != u"empty") return {};
  const auto own = std::find_if(boxes_.cbegin(), boxes_.cend(), [this](const VoicemailBox& b) {
    return !b.shared && !b.ownerUserId.isEmpty() && b.ownerUserId == myUserId_;
  });
  if (own == boxes_.cend()) return QStringLiteral("/voicemail/setup");
  const VoicemailBox* shown = selectedBox();
  return shown && shown->id == own->id ? mailboxSettingsLocation(own->id) : QString();
}

int VoicemailScreenState::newCount() const {
  const VoicemailBox* b = selectedBox();
  return b ? b->newMessages.value_or(0) : 0;
}

// Concerns shared mailboxes alone; for another mailbox a missing live connection is not reported.
bool VoicemailScreenState::liveOff() const {
  const VoicemailBox* b = selectedBox();
  return b && b->shared && !live_;
}

double VoicemailScreenState::selectedLengthMs() const {
  const std::optional<VoicemailMessage> m = messages_->messageOf(selectedId_);
  return m ? double(m->durationMs) : 0;
}

MessageRights VoicemailScreenState::rights() const {
  MessageRights r;
  r.myUserId = myUserId_;
  if (const VoicemailBox* b = selectedBox()) {
    // The empty test matters because both ids can be empty, and two empty ids would otherwise make
    // the user an owner.
    r.owns = !b->ownerUserId.isEmpty() && b->ownerUserId == myUserId_;
    r.sharedRole = b->shared && b->myRole.has_value();
    r.supervisor = b->myRole == QStringLiteral("supervisor");
  }
  return r;
}

// Returns a default value if the message is not in the loaded list or has no row yet. This is also
// what happens after a switch of mailbox or folder, which leaves selectedId_ as it was.
VoicemailMessageDetail VoicemailScreenState::detail() const {
  const std::optional<VoicemailMessage> m = messages_->messageOf(selectedId_);
  if (!m) return {};
  const VoicemailRow* r = messages_->rowOf(m->id);
  if (!r) return {};
  const QString when = QLocale().toString(m->receivedAt.toLocalTime(), QLocale::ShortFormat);
  return {
      true,
      m->id,
      r->title,
      when + (r->subtitle.contains(u'\u00B7') ? QStringLiteral(" \u00B7 ") + r->subtitle.section(u'\u00B7', 1).trimmed()
                                              : QString()),
      m->callerNumber,
      m->durationMs,
      r->choices};
}

std::shared_ptr<core::ApiClient> VoicemailScreenState::api() { return container().read(core::apiClientProvider); }

// Adjusts the count of new messages for a move, without asking the service again. m must still
// carry its former folder: from new to old the delta is 0 - 1 = -1, from old to new +1, and from
// old to saved 0. An unknown count stays unknown, and the result never falls below 0.
void VoicemailScreenState::countMoved(const VoicemailMessage& m, const QString& folder) {
  for (VoicemailBox& b : boxes_)
    if (b.id == m.mailboxId && b.newMessages) {
      const int delta = (folder == u"new") - (m.folder == u"new");
      b.newMessages = std::max(0, *b.newMessages + delta);
    }
  emit changed();
}

// Loads just on the first call, so the screen may call it each time it is shown; retry() and
// refresh() load again.
void VoicemailScreenState::start() {
  if (started_) return;
  started_ = true;
  loadMailboxes();
}

void VoicemailScreenState::retry() { loadMailboxes(); }

void VoicemailScreenState::loadMailboxes() {
  phase_ = QStringLiteral("loading");
  emit changed();
  // If loads overlap, the one with the latest number wins, and an earlier one that ends later
  // changes nothing.
  const quint64 generation = ++loadGeneration_;
  QPointer<VoicemailScreenState> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QPointer<VoicemailScreenState> self,
         quint64 generation) -> QCoro::Task<void> {
        QList<VoicemailBox> boxes;
        QString userId;
        // User and mailboxes are one step, because the listing needs the user's id. If either read
        // fails, the whole load counts as failed.
        QCoro::Task<bool> reading = platform::stepOrNote(
            [&]() -> QCoro::Task<void> {
              QCoro::Task<QString> asking = currentUserId(api);
              userId = co_await std::move(asking);
              QCoro::Task<QList<VoicemailBox>> listing = loadListedMailboxes(api, userId);
              boxes = co_await std::move(listing);
            },
            "voicemail", "no user: the mailboxes show as failed");
        const bool failed = !co_await std::move(reading);
        if (!self || generation != self->loadGeneration_) co_return;
        self->myUserId_ = userId;
        // A failed reload leaves boxes_ and the selection as they were; what changes is the phase
        // and the user id.
        if (failed) {
          self->phase_ = QStringLiteral("failed");
          emit self->changed();
          co_return;
        }
        self->boxes_ = boxes;
        QList<MailboxChoice> choices;
        for (const VoicemailBox& b : boxes)
          choices.append({b.id, voicemailText(b.shared ? QStringLiteral("app.vm.mailbox_shared")
                                                       : QStringLiteral("app.vm.mailbox"),
                                              {{QStringLiteral("number"), b.extensionNumber}})});
        self->boxModel_->setItems(choices);
        // Keeps the user's mailbox across a reload if it still exists, and otherwise takes the
        // first one, or none when the list is empty.
        const bool kept = std::any_of(boxes.begin(), boxes.end(),
                                      [&](const VoicemailBox& b) { return b.id == self->selectedBoxId_; });
        if (!kept) self->selectedBoxId_ = boxes.isEmpty() ? QString() : boxes.first().id;
        self->phase_ = boxes.isEmpty() ? QStringLiteral("empty") : QStringLiteral("ready");
        if (!boxes.isEmpty()) {
          // Runs after boxes_, myUserId_ and the selection are set, since open() and
          // loadMemberNames() read them from the screen.
          self->messages_->open();
          self->messages_->loadMemberNames();
          self->follow();
        }
        emit self->changed();
      }(api(), self, generation),
      QStringLiteral("[vm] mailboxes"));
}

// One stream serves the shared mailboxes together, so an active one is kept when the selection
// changes or the mailboxes reload. The handler looks up the selected mailbox for each item instead
// of keeping the one from when it was opened.
void VoicemailScreenState::follow() {
  const bool anyShared = std::any_of(boxes_.begin(), boxes_.end(), [](const VoicemailBox& b) { return b.shared; });
  if (!anyShared || stream_.isActive()) return;
  std::shared_ptr<core::EventHub> hub = container().read(core::eventHubProvider);
  if (!hub) return;
  QPointer<VoicemailScreenState> self(this);
  stream_ = core::openSharedVoicemailStream(*hub, [self](const core::StreamItem<core::SharedVoicemailChange>& item) {
    if (!self) return;
    const VoicemailBox* box = self->selectedBox();
    if (std::holds_alternative<core::StreamConnected>(item)) {
      // Changes may have been missed while the socket was down.
      if (self->wasLive_ && box && box->shared) self->messages_->open();
      self->live_ = true;
      self->wasLive_ = true;
      emit self->changed();
      return;
    }
    if (std::holds_alternative<core::StreamDisconnected>(item)) {
      self->live_ = false;
      emit self->changed();
      return;
    }
    const auto& change = std::get<core::SharedVoicemailChange>(item);
    core::PagedList<VoicemailMessage>* list = self->messages_->list();
    // Changes name the mailbox by its extension, not by its id. Those for a mailbox that is not
    // shown are ignored, as open() reads it afresh on a switch.
    if (!box || !box->shared || box->extensionId != change.extensionId || !list) return;
    const QList<VoicemailMessage>& items = list->items();
    for (qsizetype i = 0; i < items.size(); ++i) {
      if (items[i].id != change.messageId) continue;
      // A claim or release alters one message, so it is replaced in place, and the loaded pages
      // stay. For another kind of change the list is opened again.
      if (change.change == types::SharedChangeKind::claimed)
        list->replaceAt(i, items[i].withClaim(change.claimedByUserId, QDateTime::currentDateTimeUtc()));
      else if (change.change == types::SharedChangeKind::released)
        list->replaceAt(i, items[i].withClaim(std::nullopt, QDateTime::currentDateTimeUtc()));
      else
        self->messages_->open();
      // Must leave the loop here: after the replacement or the reopening, `items` may no longer
      // match the list.
      return;
    }
    // The message is not among the loaded ones, for example because it has just arrived, so the
    // list starts again from its first page.
    self->messages_->open();
  });
}

// The new id must be set before open() and loadMemberNames(), which read the selection. An index
// out of range, such as the -1 of mailboxIndex(), is ignored, and so is the mailbox already shown.
void VoicemailScreenState::switchMailbox(int index) {
  if (index < 0 || index >= boxes_.size() || boxes_[index].id == selectedBoxId_) return;
  player_->stop();
  selectedBoxId_ = boxes_[index].id;
  messages_->open();
  messages_->loadMemberNames();
  emit changed();
}

// Accepts the three known folders alone, so a wrong name from QML can't reach the request. The
// player stops first, because its message leaves the list.
void VoicemailScreenState::switchFolder(const QString& folder) {
  if (folder == folder_ || (folder != u"new" && folder != u"old" && folder != u"saved")) return;
  player_->stop();
  folder_ = folder;
  messages_->open();
  messages_->loadMemberNames();
  emit changed();
}

void VoicemailScreenState::select(const QString& messageId) {
  if (selectedId_ == messageId) return;
  selectedId_ = messageId;
  emit changed();
}

void VoicemailScreenState::refresh() { loadMailboxes(); }

}  // namespace tarn::voicemail

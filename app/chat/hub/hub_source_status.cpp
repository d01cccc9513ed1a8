/*
 * Answers how the SMS, inbox and room sources stand, and passes reload, retry and next-page
 * requests on to them. It keeps no copy of the lists: the answers are worked out from the hub's
 * sourceLists() when asked, so the hub's own changed signal is relayed through redraw() to have
 * them read again. The hub calls update() once its rows are rebuilt, which refills the notices and
 * reports which sources show. The state held here is the notices model, the offline flag and the
 * last reported availability. Requests do nothing until the hub has started.
 */
#include "app/chat/hub/hub_source_status.h"

#include "app/chat/hub/messages_hub_state.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/service/chat_room_state.h"
#include "app/platform/async/deferred.h"

#include <QtCore/QDebug>

namespace tarn::chat::hub {

// The source is the row's key in the notices model. currentNotices() adds at most one notice per
// source, which keeps the keys unique.
HubSourceStatus::HubSourceStatus(MessagesHubState& hub)
    : QObject(&hub),
      hub_(hub),
      notices_(std::make_unique<platform::KeyedListModel<HubNotice>>(
          [](const HubNotice& n) { return n.source; },
          std::vector<platform::ListRole<HubNotice>>{platform::listRole("noticeSource", &HubNotice::source),
                                                     platform::listRole("noticeKey", &HubNotice::key),
                                                     platform::listRole("noticeAction", &HubNotice::action)})) {}

HubSourceStatus::~HubSourceStatus() = default;

// Listed rows win over a source still on its way: with SMS threads listed and the rooms loading,
// this is false. listedCount() counts after the filter and the search, so a filter that leaves no
// rows while a source loads gives true.
bool HubSourceStatus::loading() const {
  if (hub_.listedCount() > 0) return false;
  const HubSourceLists& l = hub_.sourceLists();
  for (const HubSourceList* s : {&l.sms, &l.inbox, &l.rooms})
    if (sourceStatus(*s) == SourceStatus::loading) return true;
  return false;
}

// True when at least one source failed and the others failed or are hidden. SMS hidden with inbox
// and rooms failed gives true; three hidden sources give false, as nothing failed.
bool HubSourceStatus::allFailed() const {
  // Failed and hidden sources list nothing, so no merge is needed to know the list is empty.
  bool anyFailed = false;
  const HubSourceLists& l = hub_.sourceLists();
  for (const HubSourceList* s : {&l.sms, &l.inbox, &l.rooms}) {
    const SourceStatus st = sourceStatus(*s);
    if (st == SourceStatus::loading || st == SourceStatus::ready) return false;
    anyFailed = anyFailed || st == SourceStatus::failed;
  }
  return anyFailed;
}

// A failed inbox still counts as shown, so its failure has a place to appear. While it loads the
// answer is false, unlike chatAvailable(), which is false for hidden rooms alone.
bool HubSourceStatus::showCustomers() const {
  const SourceStatus st = sourceStatus(hub_.sourceLists().inbox);
  return st == SourceStatus::ready || st == SourceStatus::failed;
}

bool HubSourceStatus::chatAvailable() const { return sourceStatus(hub_.sourceLists().rooms) != SourceStatus::hidden; }

// True when texts are hidden, or when they are ready but empty and the user is known to have no
// number to send from. An unknown number (no value) does not raise the note, nor does a loading or
// failed source.
bool HubSourceStatus::textsNote() const {
  const HubSourceLists& l = hub_.sourceLists();
  const SourceStatus st = sourceStatus(l.sms);
  if (st == SourceStatus::hidden) return true;
  if (st != SourceStatus::ready) return false;
  return l.sms.conversations.isEmpty() && l.smsNumbers.has_value() && !*l.smsNumbers;
}

bool HubSourceStatus::hasMore() const {
  const HubSourceLists& l = hub_.sourceLists();
  return l.sms.hasMore || l.inbox.hasMore || l.rooms.hasMore;
}

bool HubSourceStatus::loadingOlder() const {
  const HubSourceLists& l = hub_.sourceLists();
  return l.sms.loadingOlder || l.inbox.loadingOlder || l.rooms.loadingOlder;
}

// The offline flag decides which notices show, so they are set again before the signal.
// Availability does not depend on it and is left alone.
void HubSourceStatus::setOffline(bool offline) {
  if (offline == offline_) return;
  offline_ = offline;
  showNotices();
  emit changed();
}

void HubSourceStatus::update() {
  showNotices();
  recordAvailability();
}

QList<HubNotice> HubSourceStatus::currentNotices() const {
  const HubSourceLists& l = hub_.sourceLists();
  QList<HubNotice> out;
  // Offline, the notices are dropped together, and only if each failed source was merely
  // unreachable. If SMS is unreachable and the inbox is unauthorized, onlyUnreachable turns false
  // and both notices stay.
  if (offline_) {
    bool onlyUnreachable = true;
    bool any = false;
    for (const HubSourceList* source : {&l.sms, &l.inbox, &l.rooms}) {
      if (sourceStatus(*source) != SourceStatus::failed) continue;
      any = true;
      onlyUnreachable = onlyUnreachable && source->failure->unreachable && !source->failure->unauthorized;
    }
    if (any && onlyUnreachable) return out;
  }
  auto add = [&out](const QString& source, const QString& key, const QString& action) {
    out.append({source, key, action});
  };
  // Reading *failure here and below relies on sourceStatus() answering failed only for a list that
  // carries a failure.
  if (sourceStatus(l.sms) == SourceStatus::failed) {
    const core::ApiFailure& f = *l.sms.failure;
    add(QStringLiteral("sms"),
        f.outdated || f.routeMissing ? QStringLiteral("app.compat.needs_update")
                                     : QStringLiteral("app.messages.unavailable.texts"),
        QStringLiteral("retry"));
  }
  if (sourceStatus(l.inbox) == SourceStatus::failed) {
    const core::ApiFailure& f = *l.inbox.failure;
    add(QStringLiteral("customer"),
        f.outdated || f.routeMissing ? QStringLiteral("app.compat.needs_update")
                                     : QStringLiteral("app.messages.unavailable.customers"),
        QStringLiteral("retry"));
  }
  if (sourceStatus(l.rooms) == SourceStatus::failed) {
    const TeamUnavailable why = teamUnavailable(*l.rooms.failure);
    // Signing in replaces the retry for a signed-out user. An outdated app or a disabled chat gets
    // no action at all, and other reasons get a retry.
    const QString action = why == TeamUnavailable::signedOut ? QStringLiteral("signIn")
                           : why == TeamUnavailable::needsUpdate || why == TeamUnavailable::disabled
                               ? QString()
                               : QStringLiteral("retry");
    add(QStringLiteral("team"), teamUnavailableKey(why), action);
  }
  return out;
}

void HubSourceStatus::showNotices() {
  try {
    notices_->setItems(currentNotices());
  } catch (const platform::ListModelError& e) {
    qWarning().noquote() << "[chat] hub notices not updated:" << e.what();
  }
}

void HubSourceStatus::recordAvailability() {
  const HubSourceLists& l = hub_.sourceLists();
  const HubSourceAvailability shown{{QStringLiteral("sms"), sourceStatus(l.sms) != SourceStatus::hidden},
                                    {QStringLiteral("customer"), sourceStatus(l.inbox) != SourceStatus::hidden},
                                    {QStringLiteral("team"), sourceStatus(l.rooms) != SourceStatus::hidden}};
  if (shown == availability_) return;
  // Stored before the deferred write, so further updates in the same turn with the same
  // availability queue nothing more. The lambda holds its own copy of the value it reports.
  availability_ = shown;
  platform::deferred(this,
                     [this, shown] { hub_.container().readNotifier(hubSourceAvailabilityProvider).setState(shown); });
}

void HubSourceStatus::refresh() {
  if (!hub_.started()) return;
  platform::ProviderContainer& c = hub_.container();
  // A source may leave an action empty, so each one is tested before the call.
  if (const auto& reload = c.read(hubSmsActionsProvider).reload) reload();
  if (const auto& reload = c.read(hubInboxActionsProvider).reload) reload();
  c.readNotifier(chatRoomsProvider).reload();
}

// The sources page independently, and one whose page is already on its way is not asked twice. If
// SMS has more but is loading and the rooms have more and are idle, only the rooms are asked.
void HubSourceStatus::loadOlder() {
  if (!hub_.started()) return;
  const HubSourceLists& l = hub_.sourceLists();
  platform::ProviderContainer& c = hub_.container();
  if (l.sms.hasMore && !l.sms.loadingOlder)
    if (const auto& older = c.read(hubSmsActionsProvider).loadOlder) older();
  if (l.inbox.hasMore && !l.inbox.loadingOlder)
    if (const auto& older = c.read(hubInboxActionsProvider).loadOlder) older();
  if (l.rooms.hasMore && !l.rooms.loadingOlder) c.readNotifier(chatRoomsProvider).loadMore();
}

// Takes the names used in HubNotice::source; another name does nothing.
void HubSourceStatus::retry(const QString& source) {
  if (!hub_.started()) return;
  platform::ProviderContainer& c = hub_.container();
  if (source == u"sms") {
    if (const auto& reload = c.read(hubSmsActionsProvider).reload) reload();
  } else if (source == u"customer") {
    if (const auto& reload = c.read(hubInboxActionsProvider).reload) reload();
  } else if (source == u"team") {
    c.readNotifier(chatRoomsProvider).reload();
  }
}

}  // namespace tarn::chat::hub

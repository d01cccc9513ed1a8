#include "app/admin/people/calls/admin_online_state.h"

#include "app/platform/async/detach.h"

#include <QCoro/QCoroTask>

namespace tarn::admin {

using contacts::DirectoryPresence;
using contacts::PresenceStatus;

namespace {
QString statusName(PresenceStatus s) {
  switch (s) {
    case PresenceStatus::available:
      return QStringLiteral("available");
    case PresenceStatus::away:
      return QStringLiteral("away");
    case PresenceStatus::doNotDisturb:
      return QStringLiteral("doNotDisturb");
    case PresenceStatus::lunch:
      return QStringLiteral("lunch");
    case PresenceStatus::businessTrip:
      return QStringLiteral("businessTrip");
    case PresenceStatus::offline:
      break;
  }
  return QStringLiteral("offline");
}
}  // namespace

QString onlinePresenceKey(const DirectoryPresence* p) {
  if (!p) return QStringLiteral("app.team.status.offline");
  if (p->onCall) return QStringLiteral("app.team.on_call");
  if (p->status == PresenceStatus::available && p->onMobile) return QStringLiteral("app.team.status.available_mobile");
  return QStringLiteral("app.team.status.") + statusName(p->status);
}

bool passesOnlineFilter(OnlineFilter filter, const DirectoryPresence* p) {
  switch (filter) {
    case OnlineFilter::all:
      return true;
    case OnlineFilter::online:
      return p && p->status != PresenceStatus::offline;
    case OnlineFilter::onCall:
      return p && p->onCall;
    case OnlineFilter::offline:
      return !p || p->status == PresenceStatus::offline;
  }
  return true;
}

bool passesOnlineSearch(const contacts::DirectoryEntry& c, const QString& search) {
  return search.isEmpty() || c.name.toLower().contains(search) || c.extension.contains(search);
}

AdminOnlineState::AdminOnlineState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<OnlineRowView>>(
          [](const OnlineRowView& r) { return r.userId; },
          std::vector<platform::ListRole<OnlineRowView>>{platform::listRole("userId", &OnlineRowView::userId),
                                                         platform::listRole("name", &OnlineRowView::name),
                                                         platform::listRole("extension", &OnlineRowView::extension),
                                                         platform::listRole("presenceKey", &OnlineRowView::presenceKey),
                                                         platform::listRole("presenceStatus", &OnlineRowView::status),
                                                         platform::listRole("onCall", &OnlineRowView::onCall)})) {}

AdminOnlineState::~AdminOnlineState() {
  *alive_ = false;
  releaseSubscriptions();
}

QString AdminOnlineState::phase() const {
  if (directory_.entries.isEmpty() && !directory_.loadedAt) {
    if (!directory_.error.isEmpty()) return QStringLiteral("error");
    return QStringLiteral("loading");
  }
  return rows_->size() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

void AdminOnlineState::start() {
  if (started_) return;
  started_ = true;
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& d) {
    directory_ = d;
    // The directory's failure text is its own; the page shows the console's generic one.
    errorKey_ = d.error.isEmpty() ? QString() : QStringLiteral("app.admin.err_generic");
    show();
  });
  watch(contacts::directoryPresenceProvider, [this](const contacts::DirectoryPresenceState& p) {
    presence_ = p;
    show();
  });
}

void AdminOnlineState::setSearch(const QString& text) {
  const QString s = text.trimmed().toLower();
  if (s == search_) return;
  search_ = s;
  show();
}

void AdminOnlineState::setFilter(const QString& name) {
  const std::optional<OnlineFilter> f = types::fromName<OnlineFilter>(name);
  if (!f || *f == filter_) return;
  filter_ = *f;
  show();
}

void AdminOnlineState::refresh() {
  platform::ProviderContainer* c = &container();
  const std::shared_ptr<bool> alive = alive_;
  platform::detach(
      [](platform::ProviderContainer* c, std::shared_ptr<bool> alive, AdminOnlineState* self) -> QCoro::Task<void> {
        QCoro::Task<void> presence = c->readNotifier(contacts::directoryPresenceProvider).refreshPresence();
        co_await std::move(presence);
        QCoro::Task<bool> loading = c->readNotifier(contacts::colleagueDirectoryProvider).load();
        (void)co_await std::move(loading);
        if (*alive) emit self->refreshed();
      }(c, alive, this),
      QStringLiteral("admin online refresh"));
}

void AdminOnlineState::retry() { container().invalidate(contacts::colleagueDirectoryProvider); }

void AdminOnlineState::show() {
  online_ = total_ = calls_ = 0;
  QList<OnlineRowView> views;
  for (const contacts::DirectoryEntry& c : directory_.entries) {
    const DirectoryPresence* p = presence_.presence.find(c.userId);
    ++total_;
    if (p && p->status != PresenceStatus::offline) ++online_;
    if (p && p->onCall) ++calls_;
    if (!passesOnlineFilter(filter_, p) || !passesOnlineSearch(c, search_)) continue;
    views.append({c.userId, c.name, c.extension, onlinePresenceKey(p),
                  p ? statusName(p->status) : QStringLiteral("offline"), p && p->onCall});
  }
  try {
    rows_->setItems(views);
  } catch (const platform::ListModelError&) {
    // A directory that repeats a person: the rows shown stay.
  }
  emit changed();
}

}  // namespace tarn::admin

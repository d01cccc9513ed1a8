#include "app/ptt/ptt_quick.h"

#include "app/core/directory/colleague_directory.h"
#include "app/core/state/me_profile_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/ptt/ptt_providers.h"
#include "app/ptt/ptt_views.h"
#include "app/registry/shell_services.h"

#include <QtCore/QPointer>

#include <algorithm>

namespace tarn::ptt {
namespace {

QString tx(const char* key, const QVariantMap& args = {}) {
  const QString k = QString::fromLatin1(key);
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(k, 0, args) : k;
}

QVariantMap named(const QString& name) { return {{QStringLiteral("name"), name}}; }

const QString kDot = QStringLiteral(" · ");

}  // namespace

QList<PttChannelInfo> pttSwitcherOrder(const QList<PttChannelInfo>& channels) {
  QList<PttChannelInfo> out = pttFavouritesByPosition(channels);
  QList<PttChannelInfo> rest;
  for (const PttChannelInfo& c : channels)
    if (!c.favourite) rest.append(c);
  std::stable_sort(rest.begin(), rest.end(), [](const PttChannelInfo& a, const PttChannelInfo& b) {
    return pttChannelTitle(a).toLower() < pttChannelTitle(b).toLower();
  });
  out.append(rest);
  return out;
}

const PttChannelInfo* pttPreferredChannel(const PttState& s, const std::optional<QString>& lastUsed) {
  const PttChannelInfo* firstDefault = nullptr;
  const PttChannelInfo* only = nullptr;
  int enabled = 0;
  for (const PttChannelInfo& c : s.channels) {
    if (!c.enabled) continue;
    if (lastUsed && c.id == *lastUsed) return &c;
    if (c.isDefault && !firstDefault) firstDefault = &c;
    ++enabled;
    only = &c;
  }
  if (firstDefault) return firstDefault;
  return enabled == 1 ? only : nullptr;
}

PttPanelTexts pttPanelTexts() {
  return {tx("app.pttself.status_other_device"),
          tx("app.ptt.status_ready"),
          tx("app.ptt.status_you"),
          tx("app.ptt.talking_now", named(QStringLiteral("{name}"))),
          tx("app.ptt.action_talk"),
          tx("app.ptt.action_stop"),
          tx("app.ptt.leave")};
}

QString pttMembersText(bool shortForm, int members, std::optional<int> online) {
  const QString all = tx("app.ptt.members", {{QStringLiteral("count"), members}});
  if (!online) return all;
  const QString on = tx("app.ptt.online_short", {{QStringLiteral("count"), *online}});
  return shortForm ? on : all + QStringLiteral(" (") + on + QStringLiteral(")");
}

// ---- the strip, the chips and the switcher ----

PttQuickView::PttQuickView(QObject* parent)
    : platform::ViewModel(parent),
      chips_(std::make_unique<platform::KeyedListModel<PttChipRow>>(
          [](const PttChipRow& r) { return r.id; },
          std::vector<platform::ListRole<PttChipRow>>{platform::listRole("channelId", &PttChipRow::id),
                                                      platform::listRole("channelTitle", &PttChipRow::title),
                                                      platform::listRole("joined", &PttChipRow::joined)})),
      rows_(std::make_unique<platform::KeyedListModel<PttSwitchRow>>(
          [](const PttSwitchRow& r) { return r.id; },
          std::vector<platform::ListRole<PttSwitchRow>>{
              platform::listRole("channelId", &PttSwitchRow::id),
              platform::listRole("channelTitle", &PttSwitchRow::title),
              platform::listRole("channelSubtitle", &PttSwitchRow::subtitle),
              platform::listRole("direct", &PttSwitchRow::direct), platform::listRole("joined", &PttSwitchRow::joined),
              platform::listRole("favourite", &PttSwitchRow::favourite),
              platform::listRole("dividerAfter", &PttSwitchRow::dividerAfter)})) {}

PttQuickView::~PttQuickView() {
  QObject::disconnect(connection_);
  // A chip held while the dialer goes: the talk goes with it.
  if (chipHeld_ && service_) platform::detach(service_->releaseQuickTalk(), QStringLiteral("ptt: the chip went"));
}

void PttQuickView::start() {
  if (service_) return;
  service_ = container().read(pttServiceProvider);
  connection_ = QObject::connect(service_.get(), &PttService::stateChanged, this, [this] { rebuild(); });
  rebuild();
}

const PttChannelInfo* PttQuickView::joinedChannel() const { return state_.currentChannel(); }

bool PttQuickView::stripShown() const {
  if (!state_.channelsLoaded || state_.channelsFailed || state_.channels.isEmpty()) return false;
  return joined() ||
         std::any_of(state_.channels.begin(), state_.channels.end(), [](const PttChannelInfo& c) { return c.enabled; });
}

QString PttQuickView::joinedTitle() const {
  const PttChannelInfo* c = joinedChannel();
  return c ? pttChannelTitle(*c) : QString();
}

QString PttQuickView::joinedRoute() const {
  const PttChannelInfo* c = joinedChannel();
  return c ? pttChannelRoute(c->id).value_or(QString()) : QString();
}

QString PttQuickView::preferredTitle() const {
  const PttChannelInfo* c = pttPreferredChannel(state_, lastUsed_);
  return c ? pttChannelTitle(*c) : QString();
}

std::optional<int> PttQuickView::onlineCount() const {
  const PttChannelInfo* c = joinedChannel();
  if (!c || (state_.members.isEmpty() && c->joinedCount <= 0)) return std::nullopt;
  if (state_.members.isEmpty()) return c->joinedCount;
  return int(std::count_if(state_.members.begin(), state_.members.end(), [](const PttMember& m) { return m.online; }));
}

QString PttQuickView::longMembers() const {
  const PttChannelInfo* c = joinedChannel();
  return c ? pttMembersText(false, c->memberCount, onlineCount()) : QString();
}

QString PttQuickView::shortMembers() const {
  const PttChannelInfo* c = joinedChannel();
  if (!c) return {};
  const std::optional<int> online = onlineCount();
  return pttMembersText(online.has_value(), c->memberCount, online);
}

bool PttQuickView::talkShown() const {
  const PttChannelInfo* c = joinedChannel();
  return c && c->canTalk && state_.audioAvailable && state_.link == PttLinkStatus::ready;
}

void PttQuickView::rebuild() {
  if (!service_) return;
  state_ = service_->state();
  lastUsed_ = service_->lastUsedChannel();

  QList<PttChipRow> chips;
  if (state_.channelsLoaded && !state_.channelsFailed && state_.audioAvailable)
    for (const PttChannelInfo& c : pttFavouritesByPosition(state_.channels))
      if (c.enabled && c.canTalk) chips.append({c.id, pttChannelTitle(c), state_.channelId == c.id});
  chips_->setItems(chips);

  QList<PttChannelInfo> candidates;
  for (const PttChannelInfo& c : state_.channels)
    if (c.enabled || state_.channelId == c.id) candidates.append(c);
  candidates = pttSwitcherOrder(candidates);
  const auto favourites = std::count_if(candidates.begin(), candidates.end(),
                                        [](const PttChannelInfo& c) { return c.favourite.has_value(); });
  QList<PttSwitchRow> rows;
  for (qsizetype i = 0; i < candidates.size(); ++i) {
    const PttChannelInfo& c = candidates[i];
    QStringList parts;
    if (c.kind == u"direct") parts << tx("app.pttquick.private");
    if (c.onAir)
      parts << tx("app.ptt.talking_now", named(c.onAir->displayName));
    else
      parts << tx("app.ptt.online_short", {{QStringLiteral("count"), c.joinedCount}});
    rows.append({c.id, pttChannelTitle(c), parts.join(kDot), c.kind == u"direct", state_.channelId == c.id,
                 c.favourite.value_or(0), i + 1 == favourites && favourites < candidates.size()});
  }
  rows_->setItems(rows);
  emit changed();
}

void PttQuickView::leave() {
  start();
  platform::detach(service_->leave(), QStringLiteral("ptt: leaving from the dialer"));
}

void PttQuickView::press() {
  start();
  platform::detach(service_->floor().requestTalk(), QStringLiteral("ptt: talking from the dialer"));
}

void PttQuickView::releaseTalk() {
  start();
  platform::detach(service_->floor().release(), QStringLiteral("ptt: the dialer's talk ended"));
}

bool PttQuickView::openPill() {
  start();
  if (joined()) return true;
  const PttChannelInfo* preferred = pttPreferredChannel(state_, lastUsed_);
  if (!preferred) return true;
  switchTo(preferred->id);
  return false;
}

void PttQuickView::switchTo(const QString& channelId) {
  start();
  service_->panel().setTexts(pttPanelTexts());
  platform::detach(service_->switchTo(channelId), QStringLiteral("ptt: switching channels"));
}

void PttQuickView::toggleStar(const QString& channelId) {
  start();
  QPointer<PttQuickView> self(this);
  auto toggling = [](QPointer<PttQuickView> self, std::shared_ptr<PttService> service,
                     QString id) -> QCoro::Task<void> {
    bool saved = false;
    try {
      QCoro::Task<bool> task = service->toggleFavourite(id);
      saved = co_await std::move(task);
    } catch (...) {
      platform::noteHandledFailure("ptt", "the favourite was not switched; the strip says so");
      if (self) emit self->notice(QStringLiteral("app.pttquick.favourite_failed"), {});
      co_return;
    }
    if (!saved && self)
      emit self->notice(QStringLiteral("app.pttquick.favourites_full"), {{QStringLiteral("count"), 3}});
  };
  platform::detach(toggling(self, service_, channelId), QStringLiteral("ptt: starring a channel"));
}

void PttQuickView::chipDown(const QString& channelId) {
  start();
  chipHeld_ = true;
  service_->panel().setTexts(pttPanelTexts());
  platform::detach(service_->pressQuickTalk(channelId), QStringLiteral("ptt: a chip held"));
}

void PttQuickView::chipUp() {
  start();
  chipHeld_ = false;
  platform::detach(service_->releaseQuickTalk(), QStringLiteral("ptt: a chip let go"));
}

// ---- the colleague picker ----

PttColleaguePickerView::PttColleaguePickerView(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<PttColleagueRow>>(
          [](const PttColleagueRow& r) { return r.userId; },
          std::vector<platform::ListRole<PttColleagueRow>>{
              platform::listRole("userId", &PttColleagueRow::userId),
              platform::listRole("name", &PttColleagueRow::name),
              platform::listRole("extension", &PttColleagueRow::extension),
              platform::listRole("selected", &PttColleagueRow::selected)})) {}

void PttColleaguePickerView::start() {
  if (started_) return;
  started_ = true;
  watch(types::meProfileProvider, [this](const std::optional<core::MeProfile>& me) {
    myId_ = me ? me->userId : QString();
    rebuild();
  });
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& d) {
    people_ = d.entries;
    loading_ = d.loading && d.entries.isEmpty();
    failed_ = d.entries.isEmpty() && !d.error.isEmpty();
    rebuild();
  });
}

void PttColleaguePickerView::setSearch(const QString& text) {
  if (text == search_) return;
  search_ = text;
  rebuild();
}

void PttColleaguePickerView::toggle(const QString& userId) {
  if (selected_.contains(userId))
    selected_.removeAll(userId);
  else if (selected_.size() < kMaxSelected)
    selected_.append(userId);
  rebuild();
}

void PttColleaguePickerView::rebuild() {
  const QString query = search_.trimmed().toLower();
  QList<PttColleagueRow> rows;
  for (const contacts::DirectoryEntry& e : people_) {
    if (e.userId.isEmpty() || (!myId_.isEmpty() && e.userId == myId_)) continue;
    if (!query.isEmpty() && !e.name.toLower().contains(query)) continue;
    if (std::any_of(rows.begin(), rows.end(), [&](const PttColleagueRow& r) { return r.userId == e.userId; })) continue;
    rows.append({e.userId, e.name, e.extension, selected_.contains(e.userId)});
  }
  rows_->setItems(rows);
  emit changed();
}

void PttColleaguePickerView::talk() {
  if (busy_ || selected_.isEmpty()) return;
  busy_ = true;
  emit changed();
  platform::detach(create(selected_), QStringLiteral("ptt: a private channel"));
}

namespace {

struct DirectStart {
  bool started = false;
  std::optional<QString> route;  // the channel's page
};

// Starts (or finds) the private channel with these colleagues.
QCoro::Task<DirectStart> startDirect(std::shared_ptr<PttService> service, QStringList ids) {
  service->panel().setTexts(pttPanelTexts());
  QCoro::Task<std::optional<PttChannelInfo>> creating = platform::valueOrNothing(
      [&] { return service->startDirectChannel(std::move(ids)); }, "ptt", "the private channel was not created");
  const std::optional<PttChannelInfo> channel = co_await std::move(creating);
  if (!channel) co_return DirectStart{};
  co_return DirectStart{true, pttChannelRoute(channel->id)};
}

// The page that started it is no longer busy and tells how the start went.
template <typename View>
void finishDirect(View& view, bool& busy, const DirectStart& started) {
  busy = false;
  emit view.changed();
  if (!started.started) emit view.notice(QStringLiteral("app.pttquick.direct_failed"));
  if (started.route) emit view.opened(*started.route);
}

}  // namespace

QCoro::Task<void> PttColleaguePickerView::create(QStringList ids) {
  QPointer<PttColleaguePickerView> self(this);
  QCoro::Task<DirectStart> starting = startDirect(container().read(pttServiceProvider), std::move(ids));
  const DirectStart started = co_await std::move(starting);
  if (self) finishDirect(*self, self->busy_, started);
}

PttTalkToView::PttTalkToView(QObject* parent) : platform::ViewModel(parent) {}

void PttTalkToView::start() {
  if (service_) return;
  service_ = container().read(pttServiceProvider);
  const auto follow = [this] {
    const PttState& s = service_->state();
    const bool offered = s.channelsLoaded && !s.channelsFailed;
    if (offered == offered_) return;
    offered_ = offered;
    emit changed();
  };
  connection_ = QObject::connect(service_.get(), &PttService::stateChanged, this, follow);
  follow();
}

void PttTalkToView::talkTo(const QString& userId) {
  if (busy_ || !offered_ || userId.isEmpty()) return;
  busy_ = true;
  emit changed();
  platform::detach(create(userId), QStringLiteral("ptt: talk to a colleague"));
}

QCoro::Task<void> PttTalkToView::create(QString userId) {
  QPointer<PttTalkToView> self(this);
  QCoro::Task<DirectStart> starting = startDirect(service_, {userId});
  const DirectStart started = co_await std::move(starting);
  if (self) finishDirect(*self, self->busy_, started);
}

}  // namespace tarn::ptt

/*
 * Turns the push-to-talk state into what a screen shows, as text keys with their values, and
 * passes the screen's operations on to the service. The service's stateChanged runs rebuild(),
 * which copies the whole state, refills the channel rows and then emits changed, on which the
 * floor and people parts redraw. The getters read only that copy. Operations call attach() first,
 * because the service is fetched on first use, and start their work as detached tasks. Ending the
 * screen goes through hidden(), which gives up a talk still held.
 */
#include "app/ptt/ptt_views.h"

#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/ptt/ptt_providers.h"
#include "app/ptt/ptt_quick.h"

#include <QtCore/QPointer>

#include <cmath>

namespace tarn::ptt {
namespace {

QVariantMap keyed(const char* key, const QVariantMap& args = {}) {
  return {{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("args"), args}};
}

QVariantMap named(const QString& name) { return {{QStringLiteral("name"), name}}; }

// The pointer goes into s.channels, so it holds only until that state is replaced; rebuild()
// replaces the view's copy, so do not keep one across it.
const PttChannelInfo* find(const PttState& s, const QString& id) {
  for (const PttChannelInfo& c : s.channels)
    if (c.id == id) return &c;
  return nullptr;
}

// The transmission on air for someone else while the user is not talking.
std::optional<PttTransmission> otherOnAir(const PttState& s) {
  // Empty while the user talks or requests, even if a transmission is set. What it returns can
  // still be the user's own, so callers test isOwnTransmission() as well.
  return s.talk == PttTalk::idle ? s.current : std::nullopt;
}

// A takeover needs someone else on air without priority, and a known channel that lets the user
// preempt.
bool canTakeOver(const PttState& s, const PttChannelInfo* c) {
  const auto other = otherOnAir(s);
  return other && !s.isOwnTransmission() && !other->priority && c && c->canPreempt;
}

int onlineOf(const PttState& s) {
  // A member list with nobody online counts as 0; only an empty list falls back to the joined
  // count.
  if (!s.members.isEmpty())
    return int(std::count_if(s.members.begin(), s.members.end(), [](const PttMember& m) { return m.online; }));
  if (const PttChannelInfo* c = s.currentChannel()) return c->joinedCount;
  return 0;
}

}  // namespace

QString pttChannelTitle(const PttChannelInfo& c) {
  if (c.kind == u"direct" && !c.memberNames.isEmpty()) return c.memberNames.join(QStringLiteral(", "));
  return c.name;
}

// The order of the checks is the rule: whether this is the joined channel, then the link, then the
// user's own talk, then who is on air.
QVariantMap pttStatusText(const PttState& s, const QString& id, qint64 nowMs) {
  // An empty id never counts as here, whatever the state holds.
  const bool here = !id.isEmpty() && s.channelId == id;
  if (!here || s.link == PttLinkStatus::off) return keyed("app.ptt.status_off");
  if (s.link == PttLinkStatus::failed) {
    if (s.linkError == PttLinkError::notMember) return keyed("app.ptt.status_not_member");
    if (s.linkError == PttLinkError::refused) return keyed("app.ptt.status_refused");
    return keyed("app.ptt.status_failed");
  }
  // From here on the link is ready, so the texts below speak only of the floor.
  if (s.link != PttLinkStatus::ready) return keyed("app.ptt.status_connecting");
  if (s.talk == PttTalk::talking) {
    if (!s.floorExpiresAtMs) return keyed("app.ptt.status_you");
    // Rounded up, so the last part of a second still reads 1: with 2300 ms left this gives 3, with
    // 200 ms left 1. Past the expiry the clamp holds it at 0.
    const double left = std::ceil(double(*s.floorExpiresAtMs - nowMs) / 1000.0);
    return keyed("app.ptt.status_you_left", {{QStringLiteral("seconds"), int(std::clamp(left, 0.0, 3600.0))}});
  }
  if (s.talk == PttTalk::requesting) return keyed("app.ptt.status_requesting");
  if (s.current && s.isOwnTransmission()) return keyed("app.pttself.status_other_device");
  if (!s.current) return keyed("app.ptt.status_ready");
  if (s.current->priority) return keyed("app.ptt.talking_priority", named(s.current->displayName));
  return keyed("app.ptt.talking_now", named(s.current->displayName));
}

// Missing audio comes before everything else. A channel not in the list passes the listen-only
// check. Neither the link nor the joined channel is looked at here; pttTalkEnabled() does that.
QVariantMap pttTalkHint(const PttState& s, const QString& id) {
  const PttChannelInfo* c = find(s, id);
  if (!s.audioAvailable) return keyed("app.ptt.no_audio");
  if (c && !c->canTalk) return keyed("app.ptt.listen_only");
  if (s.talk == PttTalk::talking) return keyed("app.ptt.release_to_stop");
  const auto other = otherOnAir(s);
  if (other && s.isOwnTransmission()) return keyed("app.pttself.status_other_device");
  // canTakeOver() is true only when otherOnAir() has a value, so other can be read here.
  if (canTakeOver(s, c)) return keyed("app.pttradio.take_over", named(other->displayName));
  if (!other) return keyed("app.ptt.hold_to_talk");
  return keyed("app.ptt.talking_now", named(other->displayName));
}

bool pttTalkEnabled(const PttState& s, const QString& id) {
  const PttChannelInfo* c = find(s, id);
  const bool here = !id.isEmpty() && s.channelId == id;
  // otherOnAir() is empty during the user's own request or talk, so the control stays enabled
  // through both. A transmission of the user's own from elsewhere disables it, since canTakeOver()
  // refuses that.
  return here && s.audioAvailable && c && c->canTalk && s.link == PttLinkStatus::ready &&
         (!otherOnAir(s) || canTakeOver(s, c));
}

// The parts get a reference to a view still under construction. They are declared last, so the
// state and the list model exist by then, but the service is null until attach().
PttView::PttView(QObject* parent)
    : platform::ViewModel(parent),
      channels_(std::make_unique<platform::KeyedListModel<PttChannelRow>>(
          [](const PttChannelRow& r) { return r.id; },
          std::vector<platform::ListRole<PttChannelRow>>{
              platform::listRole("channelId", &PttChannelRow::id),
              platform::listRole("channelTitle", &PttChannelRow::title),
              platform::listRole("subtitleKey", &PttChannelRow::subtitleKey),
              platform::listRole("subtitleArgs", &PttChannelRow::subtitleArgs),
              platform::listRole("plainSubtitle", &PttChannelRow::subtitle),
              platform::listRole("onAir", &PttChannelRow::onAir), platform::listRole("direct", &PttChannelRow::direct),
              platform::listRole("channelEnabled", &PttChannelRow::enabled),
              platform::listRole("joined", &PttChannelRow::joined),
              platform::listRole("route", &PttChannelRow::route)})),
      floor_(new PttFloorView(*this)),
      people_(new PttPeopleView(*this)) {
  // Each changed redraws the parts too, including the one tick() emits for the countdown.
  connect(this, &PttView::changed, floor_, &PttFloorView::redraw);
  connect(this, &PttView::changed, people_, &PttPeopleView::redraw);
}

PttView::~PttView() {
  close();
  QObject::disconnect(connection_);
  QObject::disconnect(prefsConnection_);
}

// Only the first call does anything. The notice number is taken before the connection is made, and
// the closing rebuild() shows the state the service already has.
void PttView::attach() {
  if (service_) return;
  service_ = container().read(pttServiceProvider);
  prefs_ = container().read(pttKeyPrefsProvider);
  prefsConnection_ = QObject::connect(prefs_.get(), &PttKeyPrefsHolder::changed, this, [this] {
    floor_->bindTalkKey(shown_);
    emit changed();
  });
  clock_ = container().read(core::clockProvider);
  lastNoticeSeq_ = service_->state().noticeSeq;  // a notice from before this screen is not shown
  connection_ = QObject::connect(service_.get(), &PttService::stateChanged, this, [this] { rebuild(); });
  rebuild();
}

// Selects the channel without joining it; open() does that. The id is stored before attach() so
// that its first rebuild already uses it, and the rebuild at the end serves a view attached
// earlier.
void PttView::setChannelId(const QString& id) {
  if (id == channelId_) return;
  channelId_ = id;
  attach();
  floor_->unbind();  // the key follows the screen's channel from its next open
  rebuild();
}

const PttChannelInfo* PttView::channel() const { return find(state_, channelId_); }

QString PttView::title() const {
  const PttChannelInfo* c = channel();
  return c ? pttChannelTitle(*c) : QString();
}

QVariantMap PttView::status() const {
  const qint64 nowMs = clock_ ? clock_->now().toMSecsSinceEpoch() : 0;
  return pttStatusText(state_, channelId_, nowMs);
}

QString PttView::statusTone() const {
  // The user's own talk is tested first, so it keeps its tone when a transmission is set as well.
  if (state_.talk == PttTalk::talking && here()) return QStringLiteral("accent");
  if (state_.current && here()) return QStringLiteral("onAir");
  return QStringLiteral("primary");
}

QVariantMap PttView::members() const {
  const PttChannelInfo* c = channel();
  if (!c) return {};
  const int online = here() ? onlineOf(state_) : 0;
  // The online count belongs to the joined channel, so other channels show only their size. The
  // total never falls below the online count: 5 online with a member count of 3 reads 5 of 5.
  if (here() && (!state_.members.isEmpty() || online != 0))
    return keyed("app.ptt.online_of",
                 {{QStringLiteral("online"), online}, {QStringLiteral("total"), std::max(c->memberCount, online)}});
  return keyed("app.ptt.members", {{QStringLiteral("count"), c->memberCount}});
}

void PttView::rebuild() {
  if (!service_) return;
  state_ = service_->state();
  QList<PttChannelRow> rows;
  for (const PttChannelInfo& c : state_.channels) {
    PttChannelRow r;
    r.id = c.id;
    r.title = pttChannelTitle(c);
    // One subtitle wins: who is on air, then a disabled channel, then the description, then the
    // member counts.
    if (c.onAir) {
      r.subtitleKey = QStringLiteral("app.ptt.talking_now");
      r.subtitleArgs = named(c.onAir->displayName);
    } else if (!c.enabled) {
      r.subtitleKey = QStringLiteral("app.ptt.channel_off");
    } else if (!c.description.isEmpty()) {
      r.subtitle = c.description;
    } else {
      r.subtitleKey = QStringLiteral("app.ptt.members");  // the screen adds " · " and the joined text
      r.subtitleArgs = {{QStringLiteral("count"), c.memberCount}, {QStringLiteral("joined"), c.joinedCount}};
    }
    r.onAir = c.onAir.has_value();
    r.direct = c.kind == u"direct";
    r.enabled = c.enabled;
    r.joined = state_.channelId == c.id;
    r.route = pttChannelRoute(c.id).value_or(QString());
    rows.append(r);
  }
  // The rows and the people are renewed before changed goes out, so a getter read in response,
  // such as channelCount(), matches the new state.
  channels_->setItems(rows);

  people_->rebuild();

  emit changed();
  // The number marks a notice as new, so a rebuild for some other reason does not show the same
  // one again.
  if (opened_ && state_.noticeSeq != lastNoticeSeq_) {
    lastNoticeSeq_ = state_.noticeSeq;
    if (state_.notice) {
      // Indexed by the notice's enum value: the keys must stay in the enum's order, and a new
      // value needs its key at the same position.
      static const char* keys[] = {
          "app.ptt.notice_busy",       "app.pttself.notice_other_device", "app.ptt.notice_preempted",
          "app.ptt.notice_timeout",    "app.ptt.notice_mic_permission",   "app.ptt.notice_mic_background",
          "app.ptt.notice_mic_device", "app.ptt.notice_not_allowed",      "app.ptt.notice_failed"};
      emit notice(QString::fromLatin1(keys[int(*state_.notice)]),
                  named(state_.current ? state_.current->displayName : QString()));
    }
  }
}

void PttView::open() {
  attach();
  opened_ = true;
  shown_ = true;
  floor_->bindTalkKey(shown_);
  service_->panel().setTexts(pttPanelTexts());
  join();
}

void PttView::resumed() {
  attach();
  service_->panel().markForeground();
}

void PttView::leaveDirect() {
  attach();
  // Everything is passed as a parameter and not captured, because parameters live in the
  // coroutine's frame while captures would go with the lambda when leaveDirect() returns. The
  // service is thus kept for the whole call, and the QPointer turns null if the view goes
  // meanwhile.
  auto leaving = [](QPointer<PttView> self, std::shared_ptr<PttService> service, QString id) -> QCoro::Task<void> {
    QCoro::Task<bool> leaving = platform::stepOrNote([&] { return service->leaveDirectChannel(id); }, "ptt",
                                                     "the private channel was not left");
    const bool left = co_await std::move(leaving);
    if (!self) co_return;
    if (left)
      emit self->leftDirect();
    else
      emit self->notice(QStringLiteral("app.ptt.notice_failed"), {});
  };
  platform::detach(leaving(QPointer<PttView>(this), service_, channelId_),
                   QStringLiteral("ptt: leaving a private channel"));
}

void PttView::join() {
  attach();
  if (!channelId_.isEmpty())
    platform::detach(service_->join(channelId_), QStringLiteral("ptt: joining from its screen"));
}

void PttView::leave() {
  attach();
  platform::detach(service_->leave(), QStringLiteral("ptt: leaving from its screen"));
}

void PttView::retry() {
  attach();
  platform::detach(service_->retryLink(), QStringLiteral("ptt: retrying the link"));
}

void PttView::refresh() {
  attach();
  platform::detach(service_->refreshChannels(), QStringLiteral("ptt: reloading the channels"));
}

void PttView::hidden() {
  shown_ = false;
  floor_->bindTalkKey(shown_);
  // A view whose open() never ran leaves the service's talk alone.
  if (!opened_ || !service_) return;
  // A talk held (or latched by the key) does not outlive the screen that started it.
  service_->floor().keyTracker().reset();
  // Anything but idle, so a request not yet granted is given up too.
  if (service_->state().talk != PttTalk::idle)
    platform::detach(service_->floor().release(), QStringLiteral("ptt: the screen went while talking"));
}

void PttView::close() {
  if (closed_) return;
  hidden();
  closed_ = true;
}

}  // namespace tarn::ptt

/*
 * Turns the push-to-talk state into what the channel screen shows and passes the screen's actions
 * on. The floor part reads the view's state on each question and sends presses to the service's
 * talk floor, while the people part keeps two row lists that rebuild fills anew. Both store their
 * choices by changing a copy of the preferences and handing it to update. The actions attach the
 * view before they use its service or preferences.
 */
#include "app/ptt/ptt_view_parts.h"

#include "app/platform/async/detach.h"
#include "app/platform/channels/global_hot_keys.h"
#include "app/ptt/ptt_views.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>

namespace tarn::ptt {

// --- the floor

PttFloorView::PttFloorView(PttView& view) : QObject(&view), view_(view) {}

bool PttFloorView::talkEnabled() const { return pttTalkEnabled(view_.state(), view_.channelId()); }

QString PttFloorView::talk() const {
  switch (view_.state().talk) {
    case PttTalk::idle:
      return QStringLiteral("idle");
    case PttTalk::requesting:
      return QStringLiteral("requesting");
    case PttTalk::talking:
      return QStringLiteral("talking");
  }
  return QStringLiteral("idle");
}

bool PttFloorView::onAir() const { return view_.state().current.has_value(); }

QVariantMap PttFloorView::hint() const { return pttTalkHint(view_.state(), view_.channelId()); }

QString PttFloorView::desktopKey() const {
  const auto& prefs = view_.prefs();
  // Until the preferences are there, the default key of PttDesktopKeyBinder is shown.
  return types::memberName(prefs ? prefs->value().desktopKey : types::PttDesktopKey::ctrlShiftSpace);
}

QVariantList PttFloorView::desktopKeys() const {
  QVariantList out;
  for (types::PttDesktopKey k : {types::PttDesktopKey::off, types::PttDesktopKey::ctrlShiftSpace,
                                 types::PttDesktopKey::f8, types::PttDesktopKey::f9, types::PttDesktopKey::ctrlAltT})
    out.append(
        QVariantMap{{QStringLiteral("name"), types::memberName(k)}, {QStringLiteral("label"), pttDesktopKeyLabel(k)}});
  return out;
}

void PttFloorView::press() {
  view_.attach();
  platform::detach(view_.service()->floor().requestTalk(), QStringLiteral("ptt: asking for the floor"));
}

void PttFloorView::releaseTalk() {
  view_.attach();
  platform::detach(view_.service()->floor().release(), QStringLiteral("ptt: giving the floor back"));
}

void PttFloorView::chooseDesktopKey(const QString& name) {
  view_.attach();
  const std::optional<types::PttDesktopKey> key = types::fromName<types::PttDesktopKey>(name);
  // An unknown name leaves the stored key as it is.
  if (!key) return;
  PttKeyPrefs next = view_.prefs()->value();
  next.desktopKey = *key;
  platform::detach(view_.prefs()->update(next), QStringLiteral("ptt: the desktop talk key"));
}

void PttFloorView::bindTalkKey(bool shown) {
  const auto& prefs = view_.prefs();
  if (!shown || view_.channelId().isEmpty() || !prefs) {
    unbind();
    return;
  }
  const types::PttDesktopKey key = prefs->value().desktopKey;
  // Repeated calls with the same key keep the present binder, so the hot key is not given up and
  // registered again.
  if (boundKey_ == key) return;
  // The old binder must go before the new one is made: both use the same hot key id, and the old
  // one's unregistering would otherwise follow the new one's registering.
  talkKey_.reset();
  boundKey_ = key;
  // For "off" boundKey_ is set without a binder, so the next call with "off" returns early too.
  if (key != types::PttDesktopKey::off)
    talkKey_ = std::make_unique<PttDesktopKeyBinder>(view_.service(), platform::GlobalHotKeys::instance(), key);
}

void PttFloorView::unbind() {
  talkKey_.reset();
  boundKey_.reset();
}

// --- the people

PttPeopleView::PttPeopleView(PttView& view)
    : QObject(&view),
      view_(view),
      online_([](const PttOnlineRow& r) { return r.userId; },
              {platform::listRole("userId", &PttOnlineRow::userId), platform::listRole("name", &PttOnlineRow::name),
               platform::listRole("own", &PttOnlineRow::own), platform::listRole("speaking", &PttOnlineRow::speaking)}),
      recent_([](const PttRecentRow& r) { return r.id; },
              {platform::listRole("transmissionId", &PttRecentRow::id), platform::listRole("name", &PttRecentRow::name),
               platform::listRole("time", &PttRecentRow::time), platform::listRole("seconds", &PttRecentRow::seconds),
               platform::listRole("priority", &PttRecentRow::priority),
               platform::listRole("reasonKey", &PttRecentRow::reasonKey)}) {}

bool PttPeopleView::onlineShown() const { return view_.here() && !view_.state().members.isEmpty(); }

bool PttPeopleView::recentOpen() const {
  const auto& prefs = view_.prefs();
  // Closed while the preferences are missing; the open state is kept per channel.
  return prefs && prefs->value().recentOpen.contains(view_.channelId());
}

void PttPeopleView::toggleRecent() {
  view_.attach();
  if (view_.channelId().isEmpty()) return;
  PttKeyPrefs next = view_.prefs()->value();
  // remove is false when the channel was not in the set, which is the case in which it must be
  // added.
  if (!next.recentOpen.remove(view_.channelId())) next.recentOpen.insert(view_.channelId());
  platform::detach(view_.prefs()->update(next), QStringLiteral("ptt: the recent section"));
}

void PttPeopleView::rebuild() {
  const PttState& state = view_.state();
  const bool here = view_.here();
  QList<PttOnlineRow> online;
  const PttChannelInfo* c = view_.channel();
  std::optional<QString> speaker = state.current ? state.current->userId : std::nullopt;
  // Without a speaker's id in the current transmission, the channel's on-air record may still name
  // one.
  if (!speaker && c && c->onAir) speaker = c->onAir->userId;
  // When the view is not `here` both lists stay empty, and setItems then clears the rows shown
  // before.
  if (here)
    for (const PttMember& m : state.members) {
      if (!m.online) continue;
      const bool own = state.ownUserId && m.userId == *state.ownUserId;
      online.append({m.userId, own ? QString() : m.displayName, own, speaker && *speaker == m.userId});
    }
  // Stable, so only the speaker moves and the others keep the order of the member list: A, B, C
  // with C speaking becomes C, A, B.
  std::stable_sort(online.begin(), online.end(),
                   [](const PttOnlineRow& a, const PttOnlineRow& b) { return a.speaking && !b.speaking; });
  online_.setItems(online);

  QList<PttRecentRow> recent;
  if (here)
    for (const PttHistoryItem& h : state.history) {
      // Stays empty for any other end reason, and the row then has no reason text.
      QString reason;
      if (h.endReason == u"timeout") reason = QStringLiteral("app.ptt.reason_timeout");
      if (h.endReason == u"preempted") reason = QStringLiteral("app.ptt.reason_preempted");
      if (h.endReason == u"disconnected") reason = QStringLiteral("app.ptt.reason_disconnected");
      // Rounded to the nearest second: 1499 ms gives 1, 1500 ms gives 2, and a talk under half a
      // second gives 0.
      recent.append({h.id, h.displayName, QLocale().toString(h.startedAt.time(), QLocale::ShortFormat),
                     int(std::lround(double(h.durationMs) / 1000.0)), h.priority, reason});
    }
  recent_.setItems(recent);
}

}  // namespace tarn::ptt

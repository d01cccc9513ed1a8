/*
 * Builds the panel as a map from the service's state and the screen's texts, and sends it when it
 * differs from the last one sent.
 */
#include "app/ptt/ptt_host_panel.h"

#include "app/platform/async/detach.h"

namespace tarn::ptt {

std::optional<QVariantMap> pttHostPanel(const PttState& state, const PttPanelTexts& t, bool foreground) {
  const PttChannelInfo* c = state.currentChannel();
  if (!c) return std::nullopt;
  QString status;
  // The order decides: own talk on this device comes first, then a free channel, then the user's
  // transmission from another device. In the last branch `current` or `onAir` is set, because the
  // second test failed, so the name can be read.
  if (state.talk == PttTalk::talking)
    status = t.own;
  else if (!c->onAir && !state.current)
    status = t.ready;
  else if (state.isOwnTransmission())
    status = t.otherDevice;
  else
    status = QString(t.talkingNow)
                 .replace(QStringLiteral("{name}"), state.current ? state.current->displayName : c->onAir->displayName);
  return QVariantMap{{QStringLiteral("channelId"), c->id},
                     {QStringLiteral("channelName"), c->name},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("talkLabel"), t.talk},
                     {QStringLiteral("stopLabel"), t.stop},
                     {QStringLiteral("leaveLabel"), t.leave},
                     {QStringLiteral("talking"), state.talk != PttTalk::idle},
                     {QStringLiteral("microphone"), foreground && c->canTalk}};
}

PttHostPanel::PttHostPanel(std::shared_ptr<PttNativeBridge> host, const PttState& state)
    : host_(std::move(host)), state_(state) {}

void PttHostPanel::update() {
  if (!texts_) return;
  std::optional<QVariantMap> panel = pttHostPanel(state_, *texts_, foreground_);
  if (!panel || *panel == last_) return;
  last_ = std::move(*panel);
  platform::detach(host_->service(last_), QStringLiteral("ptt: sending the host's panel"));
}

void PttHostPanel::setTexts(PttPanelTexts texts) {
  if (texts_ == texts) return;
  texts_ = std::move(texts);
  update();
}

// Only "microphone" depends on this flag, so a channel where the user can't talk gives the same
// map and nothing is sent.
void PttHostPanel::markForeground(bool tellHost) {
  if (foreground_) return;
  foreground_ = true;
  if (tellHost) update();
}

void PttHostPanel::announce() {
  // A built panel is never an empty map, so clearing the last one makes `update` send even an
  // unchanged panel.
  last_.clear();
  update();
}

}  // namespace tarn::ptt

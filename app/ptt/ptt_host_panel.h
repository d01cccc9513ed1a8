#pragma once
// PttHostPanel: the host's panel of the joined channel. It keeps the texts a screen handed over
// and whether the application is in front (the panel offers the microphone only then), and
// sends the panel when what it shows changed (ready, start, stop, ended, granted, held,
// release, a foreground join, new texts), never before a screen handed the texts over.
// Threading: event loop only.

#include "app/ptt/ptt_bridge.h"
#include "app/ptt/ptt_state.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::ptt {

// The texts of the host's channel panel, looked up by a screen and handed to the service.
// `talkingNow` holds "{name}" where the speaker's name goes.
struct PttPanelTexts {
  QString otherDevice, ready, own, talkingNow, talk, stop, leave;
  bool operator==(const PttPanelTexts&) const = default;
};

// What the panel of the joined channel shows; none while no channel is joined.
std::optional<QVariantMap> pttHostPanel(const PttState& state, const PttPanelTexts& texts, bool foreground);

class PttHostPanel {
 public:
  // `state` is the service's, read at each update.
  PttHostPanel(std::shared_ptr<PttNativeBridge> host, const PttState& state);

  // Keeps the texts and sends the panel (also on every later change of what it shows).
  void setTexts(PttPanelTexts texts);
  // The application came to the front: a join from the background now may use the microphone.
  // `tellHost` false leaves the panel to `announce`.
  void markForeground(bool tellHost = true);
  // A join made from the front or the background; sends nothing by itself.
  void setForeground(bool foreground) { foreground_ = foreground; }
  bool inBackground() const { return !foreground_; }
  // A joined channel and the texts of its panel are at hand.
  bool canAnnounce() const { return state_.currentChannel() && texts_; }
  // Sends the panel again, also when it did not change.
  void announce();
  // Sends the panel when it changed.
  void update();

 private:
  std::shared_ptr<PttNativeBridge> host_;
  const PttState& state_;
  bool foreground_ = true;
  std::optional<PttPanelTexts> texts_;
  QVariantMap last_;
};

}  // namespace tarn::ptt

#include "app/status/status_strip_state.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/update_check.h"
#include "app/core/offline/net_state.h"
#include "app/core/state/office_status.h"
#include "app/notify/public/push_readiness.h"

namespace tarn::status {

StatusStripState::StatusStripState(QPointer<core::NetStateController> net, QObject* parent)
    : ScreenState(QStringLiteral("StatusStrip"), parent), net_(std::move(net)) {}

StatusStripState::~StatusStripState() { end(); }

QString StatusStripState::severity() const {
  if (!item_) return {};
  switch (item_->severity) {
    case StripSeverity::danger:
      return QStringLiteral("danger");
    case StripSeverity::warning:
      return QStringLiteral("warning");
    case StripSeverity::info:
      break;
  }
  return QStringLiteral("info");
}

QString StatusStripState::updateVersion() const {
  return in_.update && in_.update->version ? *in_.update->version : QString();
}
QString StatusStripState::updateNotes() const {
  return in_.update && in_.update->notes ? *in_.update->notes : QString();
}
QString StatusStripState::updateLink() const {
  return in_.update && in_.update->url ? in_.update->url->toString() : QString();
}

void StatusStripState::onStart() {
  if (net_) {
    in_.net = net_->state();
    const QMetaObject::Connection c = connect(net_.data(), &core::NetStateController::stateChanged, this, [this] {
      if (!net_) return;
      in_.net = net_->state();
      refresh();
    });
    own(platform::ScreenResource::subscription, QStringLiteral("netState"), [c] { QObject::disconnect(c); });
  }
  watch(call::phoneControllerProvider, [this](const call::PhoneState& s) {
    in_.phone = s;
    refresh();
  });
  watch(notify::pushReadinessProvider, [this](const notify::PushReadiness& r) {
    StripReadiness strip;
    if (r.report)
      for (types::ReadinessIssue i : r.report->issues) {
        if (core::issueSeverity(i) != types::Severity::blocking) continue;
        if (!notify::isPushDeliveryIssue(i)) {
          strip.blockingOther = true;
          continue;
        }
        strip.blockingPush = true;
        strip.pushRecheck = strip.pushRecheck || notify::issueFix(i) == types::ReadinessFix::recheck;
      }
    in_.readiness = strip;
    refresh();
  });
  watch(types::officeStatusProvider, [this](const std::optional<types::OfficeOffline>& o) {
    in_.office = o && o->offline ? std::optional(StripOffice{o->ringMobile}) : std::nullopt;
    refresh();
  });
  watch(core::updateCheckProvider, [this](const core::UpdateCheckState& u) {
    in_.update = u.offer;
    refresh();
  });
  refresh();
}

void StatusStripState::onChange(const QVariantMap& previous) {
  if (previous.value(QStringLiteral("place")) != configuration().value(QStringLiteral("place"))) refresh();
}

void StatusStripState::refresh() {
  const QString place = configuration().value(QStringLiteral("place")).toString();
  const std::optional<StatusStripItem> next = stripItemFor(statusStripItems(in_), place);
  if (next == item_) return;
  item_ = next;
  emit itemChanged();
}

}  // namespace tarn::status

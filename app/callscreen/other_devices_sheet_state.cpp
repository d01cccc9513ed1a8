/*
 * Loads the calls on the user's other devices, turns them into rows and pulls a chosen call to
 * this device. open() and reload() start a load, takeHere() starts a pull, and each changed()
 * signal rebuilds the rows from calls_ and ownDevice_. The shared session number ties a running
 * request to the opening it began in: open() and close() raise it, so a reply that belongs to an
 * earlier opening is dropped.
 */
#include "app/callscreen/other_devices_sheet_state.h"

#include "app/call/public/call_features_service.h"
#include "app/call/public/stored_sip_device.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QVariantMap>

namespace tarn::call::ui {

QList<OtherDevicesSheetRow> otherDevicesSheetRows(const OtherDevicesCalls& calls,
                                                  const std::optional<QString>& ownDeviceId) {
  QList<OtherDevicesSheetRow> out;
  for (int i = 0; i < calls.calls.size(); ++i) {
    const OtherDeviceCall& c = calls.calls.at(i);
    // Leaves out this device's own calls. When either id is unknown the call stays in the list.
    if (ownDeviceId && c.deviceId && *c.deviceId == *ownDeviceId) continue;
    OtherDevicesSheetRow row;
    // The position in the full list, not among the rows: if the second of three calls is this
    // device's own, the rows carry 0 and 2, and takeHereNow() finds the right call with them.
    row.index = i;
    row.device = c.deviceName.value_or(QString()).trimmed();
    // Without a name on the call itself, the device list is searched by id.
    if (row.device.isEmpty() && c.deviceId)
      for (const MyDevice& d : calls.devices)
        if (d.id == *c.deviceId) row.device = d.name.trimmed();
    row.deviceUnnamed = row.device.isEmpty();
    const QString name = c.otherName.value_or(QString()).trimmed();
    row.party = name.isEmpty() ? c.otherNumber.value_or(QString()).trimmed() : name;
    row.movable = c.movable;
    // A pull needs this device's id as its destination and the call's id, so a movable call
    // lacking either is listed but cannot be taken.
    row.takeable = c.movable && ownDeviceId.has_value() && !c.callId.isEmpty();
    out << row;
  }
  return out;
}

QString takeOverNoteKey(const std::optional<CallDevicesError>& failure, bool otherFailure) {
  // This one refusal has its own text; other failures share the general one.
  if (failure && failure->code() == u"VELK-PULL-DEVICE-UNAVAILABLE")
    return QStringLiteral("app.handover.others_here_unavailable");
  if (failure || otherFailure) return QStringLiteral("app.handover.failed");
  return QStringLiteral("app.handover.others_ringing_here");
}

OtherDevicesSheetState::OtherDevicesSheetState(QObject* parent)
    : platform::ViewModel(parent),
      rows_([](const OtherDevicesSheetRow& r) { return r.index; },
            {platform::listRole("callIndex", &OtherDevicesSheetRow::index),
             platform::listRole("device", &OtherDevicesSheetRow::device),
             platform::listRole("party", &OtherDevicesSheetRow::party),
             platform::listRole("movable", &OtherDevicesSheetRow::movable),
             platform::listRole("takeable", &OtherDevicesSheetRow::takeable)}) {
  // Connected in the constructor, ahead of any outside listener. Qt calls slots in the order they
  // were connected, so later listeners find the rows already rebuilt.
  connect(this, &OtherDevicesSheetState::changed, this, [this] {
    QList<OtherDevicesSheetRow> rows =
        calls_ ? otherDevicesSheetRows(*calls_, ownDevice_) : QList<OtherDevicesSheetRow>{};
    for (OtherDevicesSheetRow& r : rows)
      if (r.deviceUnnamed) r.device = text(QStringLiteral("app.handover.others_unnamed"));
    rows_.setItems(std::move(rows));
  });
}

// Running requests share ownership of this number, so they can still read it after the sheet is
// gone and see that their session has ended.
OtherDevicesSheetState::~OtherDevicesSheetState() { *session_ = -1; }

QString OtherDevicesSheetState::text(const QString& key, const QVariantMap& args) const { return appText(key, args); }

QString OtherDevicesSheetState::note() const { return noteKey_.isEmpty() ? QString() : text(noteKey_); }

void OtherDevicesSheetState::open() {
  // A load begun in session 3 finds 5 after a close and a new opening, and its reply is dropped.
  ++*session_;
  shown_ = true;
  calls_.reset();
  ownDevice_.reset();
  failed_ = false;
  taking_.reset();
  noteKey_.clear();
  Q_EMIT changed();
  platform::detach(loadOtherDevicesCalls(), QStringLiteral("[call ui] other devices' calls"));
}

void OtherDevicesSheetState::close() {
  if (!shown_) return;
  ++*session_;
  shown_ = false;
  taking_.reset();
  Q_EMIT changed();
}

// Keeps the session and the current rows, so a pull under way can still report its result.
void OtherDevicesSheetState::reload() {
  if (!shown_) return;
  failed_ = false;
  Q_EMIT changed();
  platform::detach(loadOtherDevicesCalls(), QStringLiteral("[call ui] other devices' calls"));
}

void OtherDevicesSheetState::takeHere(int index) {
  platform::detach(takeHereNow(index), QStringLiteral("[call ui] take a call here"));
}

QCoro::Task<void> OtherDevicesSheetState::loadOtherDevicesCalls() {
  const std::shared_ptr<int> session = session_;
  const int mine = *session;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<std::optional<OtherDevicesCalls>> loading = platform::valueOrNothing(
      [api]() -> QCoro::Task<OtherDevicesCalls> {
        // Having no account thus ends like a failed request, with no list and failed_ set.
        if (!api) throw std::runtime_error("no account");
        auto fetching = fetchCallsOnOtherDevices(api);
        co_return co_await std::move(fetching);
      },
      "call ui", "other devices' calls not loaded");
  std::optional<OtherDevicesCalls> calls = co_await std::move(loading);
  std::optional<QString> own;
  if (calls) {
    QCoro::Task<std::optional<QString>> reading = container().future(storedSipDeviceId);
    own = co_await std::move(reading);
  }
  // The session is compared first because shown_ belongs to the sheet, which may no longer exist.
  if (*session != mine || !shown_) co_return;
  failed_ = !calls;
  // After a failed reload the earlier calls stay, next to the failed state.
  if (calls) {
    calls_ = std::move(calls);
    ownDevice_ = own;
  }
  Q_EMIT changed();
}

QCoro::Task<void> OtherDevicesSheetState::takeHereNow(int index) {
  // One pull at a time: taking_ blocks a second press until the first has finished or the sheet is
  // closed or opened anew.
  if (taking_ || !calls_ || !ownDevice_ || index < 0 || index >= calls_->calls.size()) co_return;
  // A copy, as a reload may replace calls_ during the wait.
  const OtherDeviceCall call = calls_->calls.at(index);
  if (!call.movable || call.callId.isEmpty()) co_return;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  if (!api) co_return;
  const std::shared_ptr<int> session = session_;
  const int mine = *session;
  const QString device = *ownDevice_;
  taking_ = index;
  noteKey_.clear();
  Q_EMIT changed();
  std::optional<CallDevicesError> failure;
  bool otherFailure = false;
  QCoro::Task<platform::Outcome<PullResult>> pulling = platform::outcomeOf([api, id = call.callId, device] {
    return guardDevicesCall<PullResult>([api, id, device] { return pullCall(api, id, device); });
  });
  const platform::Outcome<PullResult> pulled = co_await std::move(pulling);
  if (!pulled) {
    // A CallDevicesError is kept for its code, which selects the note; any other failure is
    // recorded here and leads to the general note.
    if (const CallDevicesError* e = platform::errorAs<CallDevicesError>(pulled.failure())) {
      failure = *e;
    } else {
      platform::noteHandledFailure("call ui", "call not taken here", pulled.failure());
      otherFailure = true;
    }
  }
  // After closing or reopening, the outcome is no longer shown, though the pull itself is not
  // undone.
  if (*session != mine) co_return;
  taking_.reset();
  noteKey_ = takeOverNoteKey(failure, otherFailure);
  Q_EMIT changed();
}

}  // namespace tarn::call::ui

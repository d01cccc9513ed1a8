/*
 * Turns the values of the eSIM list provider into what the two screens show, and runs the page's
 * two server actions. The list state subscribes once and maps each value to a phase and a set of
 * rows. The page state takes one record out of the same list, keeps its own copy, and starts
 * coroutines for the install code and the data switch. These report back through changed() and the
 * toast signal, and invalidate the list provider so that the list picks up the server's new state.
 */
#include "app/extensions/esim/esim_screens.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::extensions {

MyEsimRow myEsimRow(const MyEsim& esim) {
  MyEsimRow row;
  row.id = esim.id;
  row.title = esimDisplayName(esim);
  row.kindKey = esimKindTextKey(esim.kind);
  // The number is left out when the title already shows it. With no label and number 100 the title
  // is 100 and this stays empty; with the label Work the row carries both.
  if (esim.number && !esim.number->isEmpty() && *esim.number != row.title) row.number = *esim.number;
  if (esim.data) {
    row.hasData = true;
    row.dataLeft = formatEsimBytes(esim.data->remaining());
    row.dataTotal = formatEsimBytes(esim.data->total());
    row.dataOff = !esim.data->dataEnabled;
  }
  row.stateKey = esimStateTextKey(esim.state);
  row.tone = esimStateTone(esim.state);
  return row;
}

MyEsimListState::MyEsimListState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<MyEsimRow>>(
          [](const MyEsimRow& r) { return r.id; },
          std::vector<platform::ListRole<MyEsimRow>>{
              platform::listRole("esimId", &MyEsimRow::id), platform::listRole("name", &MyEsimRow::title),
              platform::listRole("kindKey", &MyEsimRow::kindKey), platform::listRole("number", &MyEsimRow::number),
              platform::listRole("hasData", &MyEsimRow::hasData), platform::listRole("dataLeft", &MyEsimRow::dataLeft),
              platform::listRole("dataTotal", &MyEsimRow::dataTotal),
              platform::listRole("dataOff", &MyEsimRow::dataOff), platform::listRole("stateKey", &MyEsimRow::stateKey),
              platform::listRole("tone", &MyEsimRow::tone)})) {}

// Subscriptions go first: their callback runs show() on this object, and rows_ is destroyed before
// the base class destructor runs.
MyEsimListState::~MyEsimListState() { releaseSubscriptions(); }

void MyEsimListState::start() {
  // A second start() must not add a second subscription, which would run show() twice for one
  // value.
  if (started_) return;
  started_ = true;
  watch(myEsimsProvider, [this](const platform::AsyncValue<QList<MyEsim>>& v) { show(v); });
}

void MyEsimListState::refresh() {
  // Without a subscription there is nothing to reload, so this becomes a first start and
  // refreshing_ stays false.
  if (!started_) return start();
  // Set before the invalidation, so that a value arriving at once can still clear it.
  refreshing_ = true;
  emit changed();
  container().invalidate(myEsimsProvider);
}

// A loading value leaves refreshing_ as it is; a value or an error clears it. changed() is emitted
// after both phase_ and refreshing_ are set.
void MyEsimListState::show(const platform::AsyncValue<QList<MyEsim>>& v) {
  // The old list stays while it reloads.
  if (v.isLoading() && (phase_ == u"list" || phase_ == u"empty")) return;
  // Reached during the first load or after a failure, so a reload from "failed" goes back to
  // "loading".
  if (v.isLoading()) {
    phase_ = QStringLiteral("loading");
  } else if (v.hasError()) {
    phase_ = QStringLiteral("failed");
    refreshing_ = false;
  } else {
    QList<MyEsimRow> rows;
    // The first record of an id wins: ids a, b, a give the rows a, b.
    QSet<QString> seen;
    for (const MyEsim& e : v.value()) {
      if (seen.contains(e.id)) continue;  // one row per id
      seen.insert(e.id);
      rows.append(myEsimRow(e));
    }
    try {
      rows_->setItems(rows);
    } catch (const platform::ListModelError&) {
    }
    phase_ = rows.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
    refreshing_ = false;
  }
  emit changed();
}

MyEsimDetailState::MyEsimDetailState(QObject* parent) : platform::ViewModel(parent) {}

// Clears the flag for coroutines still waiting on a reply. They hold their own reference to it and
// check it before they touch this object.
MyEsimDetailState::~MyEsimDetailState() {
  *alive_ = false;
  releaseSubscriptions();
}

void MyEsimDetailState::setEsimId(const QString& id) {
  // The first non-empty id sticks. Later ids, and any id after open(), are ignored, so setting the
  // property cannot move a page to another eSIM.
  if (esim_ || id.isEmpty() || !esimId_.isEmpty()) return;
  esimId_ = id;
  // The record of the list as it is now, or once it has loaded; kept from then on.
  watch(myEsimsProvider, [this](const platform::AsyncValue<QList<MyEsim>>& list) {
    // Once the record is held, later list values are ignored, so the page stays as it is even if
    // the eSIM drops out of the list.
    if (esim_) return;
    const bool settled = !list.isLoading();
    if (settled != settled_) {
      settled_ = settled;
      emit changed();
    }
    if (!list.hasValue()) return;
    for (const MyEsim& e : list.value())
      if (e.id == esimId_) {
        esim_ = e;
        emit changed();
        return;
      }
  });
  emit changed();
}

// Needs no list. With esim_ set, a later setEsimId() returns at once and the callback of a
// subscription already made does nothing.
void MyEsimDetailState::open(const MyEsim& esim) {
  esimId_ = esim.id;
  esim_ = esim;
  emit changed();
}

QString MyEsimDetailState::lastSeenKey() const {
  if (!esim_) return {};
  // An empty time counts as never seen, just like an absent one.
  return esim_->lastSeenAt && !esim_->lastSeenAt->isEmpty() ? QStringLiteral("app.myesim.last_seen_registrar")
                                                            : QStringLiteral("app.myesim.last_seen_never");
}

QString MyEsimDetailState::lastSeenDate() const {
  return esim_ && esim_->lastSeenAt ? formatEsimDate(*esim_->lastSeenAt) : QString();
}

bool MyEsimDetailState::dataOn() const {
  if (!hasData()) return false;
  // The override wins because the record copy still holds the setting from when the page took it.
  // Record on, then switched off here, gives false.
  return dataEnabledOverride_.value_or(esim_->data->dataEnabled);
}

QString MyEsimDetailState::dataUntil() const {
  return hasData() && esim_->data->expiresAt ? formatEsimDate(*esim_->data->expiresAt) : QString();
}

// An empty result means no refusal, and requestCode() relies on that to go ahead.
QString MyEsimDetailState::installRefusalKey() const {
  if (installRefusal_) return esimInstallRefusalTextKey(*installRefusal_);
  if (!esim_) return {};
  const std::optional<EsimInstallRefusal> r = esimInstallRefusalOfRecord(esim_->install);
  return r ? esimInstallRefusalTextKey(*r) : QString();
}

QString MyEsimDetailState::claimUntil() const {
  return esim_ && esim_->install.claimUntil ? formatEsimDate(*esim_->install.claimUntil) : QString();
}

QString MyEsimDetailState::qrText() const {
  if (!installCode_) return {};
  // An empty QR payload falls back to the activation code.
  return installCode_->qrPayload.isEmpty() ? installCode_->activationCode.reveal() : installCode_->qrPayload.reveal();
}

void MyEsimDetailState::requestCode() {
  // A call is ignored while a request runs, after a code has arrived, or once a refusal shows,
  // whether that came from the record or from an earlier attempt on this page.
  if (!esim_ || installBusy_ || installCode_ || !installRefusalKey().isEmpty()) return;
  std::shared_ptr<MyEsimService> service = container().read(myEsimServiceProvider);
  if (!service) return;
  // Set before the coroutine starts, so that the guard above turns away a second tap while the
  // request is open.
  installBusy_ = true;
  installRefusal_.reset();
  emit changed();
  platform::detach(runRequestCode(std::move(service), esim_->id), QStringLiteral("[esim] install code"));
}

// The service and id are taken by value and live in the coroutine frame, so the request can finish
// after the page is closed. The lambda's references point into that frame.
QCoro::Task<void> MyEsimDetailState::runRequestCode(std::shared_ptr<MyEsimService> service, QString id) {
  std::shared_ptr<bool> alive = alive_;
  // Taken before the wait, because container() is a call on this object, which may be gone
  // afterwards.
  platform::ProviderContainer* c = &container();
  std::optional<EsimInstallCode> code;
  // Stays in force for a failure that is not an EsimInstallError.
  EsimInstallRefusal refusal = EsimInstallRefusal::failed;
  QCoro::Task<platform::Outcome<EsimInstallCode>> asking =
      platform::outcomeOf([&] { return service->requestInstallCode(id); });
  platform::Outcome<EsimInstallCode> asked = co_await std::move(asking);
  if (asked)
    code = std::move(asked).value();
  else if (const auto* e = platform::errorAs<EsimInstallError>(asked.failure()))
    refusal = e->refusal();
  else
    // An unreadable reply: failed. The reply is not logged: it may hold the code.
    qInfo().noquote() << "[extensions.esim] the install code's reply was not read; the request shows as failed";
  // The page may have been closed during the wait; the flag is then false and no member may be
  // touched.
  if (*alive) {
    if (code)
      installCode_ = std::move(code);
    else
      installRefusal_ = refusal;
    installBusy_ = false;
    emit changed();
  }
  // The server's new install state reaches the list whether or not this page is still open.
  c->invalidate(myEsimsProvider);
}

void MyEsimDetailState::toggleData() {
  // One switch runs at a time. showsDataSwitch() also guarantees that esim_ and its data exist for
  // the lines below.
  if (!showsDataSwitch() || dataBusy_) return;
  std::shared_ptr<MyEsimService> service = container().read(myEsimServiceProvider);
  if (!service) return;
  dataBusy_ = true;
  dataRefusal_.reset();
  emit changed();
  platform::detach(runToggleData(std::move(service), esim_->id, !dataOn()), QStringLiteral("[esim] data switch"));
}

QCoro::Task<void> MyEsimDetailState::runToggleData(std::shared_ptr<MyEsimService> service, QString id, bool enabled) {
  std::shared_ptr<bool> alive = alive_;
  platform::ProviderContainer* c = &container();
  bool done = false;
  EsimDataRefusal refusal = EsimDataRefusal::failed;
  QCoro::Task<platform::Outcome<void>> switching =
      platform::outcomeOf([&] { return service->setDataEnabled(id, enabled); });
  const platform::Outcome<void> switched = co_await std::move(switching);
  done = switched.ok();
  if (!done) {
    if (const auto* e = platform::errorAs<EsimDataError>(switched.failure()))
      refusal = e->refusal();
    else
      platform::noteHandledFailure("esim", "data switch failed", switched.failure());
  }
  if (*alive) {
    // As in runRequestCode(), members are touched only while the flag is true. The failure branch
    // leaves the override alone, so dataOn() keeps its value from before the tap.
    dataBusy_ = false;
    if (done) {
      dataEnabledOverride_ = enabled;
      emit toast(enabled ? QStringLiteral("app.myesim.data_switched_on")
                         : QStringLiteral("app.myesim.data_switched_off"));
    } else {
      dataRefusal_ = refusal;
    }
    emit changed();
  }
  // Goes through the saved pointer, so a successful switch refreshes the list even when the page
  // is closed.
  if (done) c->invalidate(myEsimsProvider);
}

// Copies the activation code even where qrText() shows a separate QR payload.
void MyEsimDetailState::copyCode() {
  if (!installCode_) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(installCode_->activationCode.reveal());
  emit toast(QStringLiteral("app.myesim.copied"));
}

}  // namespace tarn::extensions

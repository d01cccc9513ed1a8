/*
 * Runs the sheet in which an agent picks a wrap-up code for one call, adds a note and saves.
 * begin() resets the state and starts loading the codes, toggle() and setNote() edit the choice,
 * and save() sends it. Loading and sending are detached coroutines that carry the generation
 * begin() set, and they write to the members only if the sheet still exists and has not been begun
 * again.
 */
#include "app/contactcentre/agent/disposition_sheet.h"

#include "app/contactcentre/agent/agent_services.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QDebug>
#include <QtCore/QVariantMap>

#include <algorithm>

namespace tarn::contactcentre {

DispositionSheetState::DispositionSheetState(QObject* parent)
    : platform::ViewModel(parent),
      codes_([](const DispositionChip& c) { return c.code; }, {platform::listRole("code", &DispositionChip::code),
                                                               platform::listRole("label", &DispositionChip::label)}) {}
DispositionSheetState::~DispositionSheetState() = default;

std::shared_ptr<DispositionService> DispositionSheetState::service() {
  // A separate flag, and not a null test, lets a service that was set to null stand for "no
  // service" without asking the container.
  if (serviceSet_) return service_;
  try {
    return container().read(dispositionServiceProvider);
  } catch (const std::exception&) {
    platform::noteHandledFailure("contactcentre.agent", "no disposition service");
    return nullptr;
  }
}

void DispositionSheetState::begin(const QString& callId) {
  callId_ = callId;
  codes_.setItems({});
  selected_.clear();
  note_.clear();
  message_.clear();
  saving_ = false;
  loading_ = true;
  // Makes earlier work stale: if call A began as 1 and call B as 2, A's late answer finds 1 != 2
  // and is dropped. A save already sent is not cancelled; only its result is ignored.
  const int generation = ++generation_;
  emit changed();
  platform::detach(load(generation), QStringLiteral("[agent] disposition codes"));
}

QCoro::Task<void> DispositionSheetState::load(int generation) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<DispositionService> svc = service();
  QList<DispositionChip> codes;
  // Without a service nothing is requested, and the sheet goes straight to the failure message.
  bool failed = !svc;
  if (svc) {
    try {
      QCoro::Task<QList<Disposition>> reading = svc->codes();
      const QList<Disposition> list = co_await std::move(reading);
      // A code the server lists twice is offered once.
      for (const Disposition& d : platform::firstOfEachKey(list, &Disposition::code))
        codes.append({d.code, d.label.isEmpty() ? d.code : d.label});
    } catch (const std::exception& e) {
      qInfo().noquote() << "[agent] disposition codes not read:" << e.what();
      failed = true;
    }
  }
  if (!alive || generation != generation_) co_return;
  loading_ = false;
  codes_.setItems(failed ? QList<DispositionChip>{} : codes);
  if (failed) message_ = QStringLiteral("app.agent.disposition_failed");
  emit changed();
}

void DispositionSheetState::toggle(const QString& code) {
  if (saving_ || loading_) return;
  // Only a code of the server's list can be chosen.
  const bool listed = codes_.indexOf(code) >= 0;
  if (!listed) return;
  // Choosing the selected code again clears the choice.
  selected_ = selected_ == code ? QString() : code;
  emit changed();
}

void DispositionSheetState::setNote(const QString& text) {
  // The cut comes before the comparison, so text added beyond 1000 UTF-16 units changes nothing
  // and emits nothing.
  const QString cut = text.left(1000);
  if (cut == note_) return;
  note_ = cut;
  emit changed();
}

void DispositionSheetState::save() {
  if (!canSave()) return;
  saving_ = true;
  message_.clear();
  emit changed();
  // The values go in as copies, so edits made while the request runs do not alter what is sent.
  platform::detach(send(callId_, selected_, note_, generation_), QStringLiteral("[agent] set a disposition"));
}

QCoro::Task<void> DispositionSheetState::send(QString callId, QString code, QString note, int generation) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<DispositionService> svc = service();
  QString message;
  if (!svc) {
    message = QStringLiteral("app.agent.disposition_failed");
  } else {
    try {
      QCoro::Task<CallDisposition> setting = svc->setDisposition(callId, code, trimmedOrNone(note));
      (void)co_await std::move(setting);
    } catch (const DispositionException& e) {
      message = e.problem == DispositionProblem::pending ? QStringLiteral("app.agent.disposition_pending")
                                                         : QStringLiteral("app.agent.disposition_failed");
    } catch (const std::exception&) {
      platform::noteHandledFailure("contactcentre.agent", "the disposition was not set; the sheet says so");
      message = QStringLiteral("app.agent.disposition_failed");
    }
  }
  // `alive` must be tested first, because generation_ is a member of an object that may be gone.
  if (!alive || generation != generation_) co_return;
  saving_ = false;
  message_ = message;
  emit changed();
  // An empty message means success. saved() comes last, when the members already show the finished
  // state.
  if (message.isEmpty()) emit saved();
}

}  // namespace tarn::contactcentre

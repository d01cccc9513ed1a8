/*
 * Runs the choice of a call's disposition: begin() resets the form and loads the codes, toggle()
 * and setNote() edit the choice, save() sends it. Both requests run detached and carry the
 * generation they started with. A reply is dropped if the form is gone or begin() has run since. A
 * failure ends as a text key in message_.
 */
#include "app/recents/disposition_form.h"

#include "app/core/http/api_client.h"
#include "app/platform/async/detach.h"
#include "app/recents/agent_dispositions.h"

#include <QtCore/QDebug>
#include <QtCore/QVariantMap>

#include <algorithm>

namespace tarn::recents {

DispositionForm::DispositionForm(ApiSource api, QObject* parent) : QObject(parent), api_(std::move(api)) {}
DispositionForm::~DispositionForm() { *alive_ = false; }

void DispositionForm::begin(const QString& callId) {
  callId_ = callId;
  codes_.clear();
  selected_.clear();
  note_.clear();
  message_.clear();
  saving_ = false;
  loading_ = true;
  // If begin() runs for a second call while the first load (say 1) is out, generation_ is 2 and
  // the reply with 1 is ignored. A save still under way is outdated the same way and emits no
  // saved().
  const int generation = ++generation_;
  emit changed();
  platform::detach(load(generation), QStringLiteral("[recents] disposition codes"));
}

QCoro::Task<void> DispositionForm::load(int generation) {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<core::ApiClient> api = api_ ? api_() : nullptr;
  QVariantList codes;
  // No source or a null client counts as a failed load, with the same message.
  bool failed = !api;
  if (api) {
    try {
      QCoro::Task<QList<Disposition>> reading = api->group<AgentDispositionsApi>().codes();
      const QList<Disposition> list = co_await std::move(reading);
      for (const Disposition& d : list)
        codes.append(QVariantMap{{QStringLiteral("code"), d.code},
                                 {QStringLiteral("label"), d.label.isEmpty() ? d.code : d.label}});
    } catch (const std::exception& e) {
      qInfo().noquote() << "[recents] disposition codes not read:" << e.what();
      failed = true;
    }
  }
  // Leaves loading_ alone for an outdated reply, since the flag now belongs to the newer load.
  if (!*alive || generation != generation_) co_return;
  loading_ = false;
  codes_ = failed ? QVariantList{} : codes;
  if (failed) message_ = QStringLiteral("app.agent.disposition_failed");
  emit changed();
}

void DispositionForm::toggle(const QString& code) {
  if (saving_ || loading_) return;
  // Only a code of the server's list can be chosen.
  const bool listed = std::any_of(codes_.cbegin(), codes_.cend(), [&](const QVariant& c) {
    return c.toMap().value(QStringLiteral("code")).toString() == code;
  });
  if (!listed) return;
  // Choosing B while A is selected replaces A; choosing B again clears it, and canSave() turns
  // false.
  selected_ = selected_ == code ? QString() : code;
  emit changed();
}

void DispositionForm::setNote(const QString& text) {
  // Keeps the first 1000 UTF-16 units; text added beyond them changes nothing and emits nothing.
  const QString cut = text.left(1000);
  if (cut == note_) return;
  note_ = cut;
  emit changed();
}

void DispositionForm::save() {
  if (!canSave()) return;
  saving_ = true;
  message_.clear();
  emit changed();
  // Code and note go by value, so a note edited while saving does not alter the request.
  platform::detach(send(callId_, selected_, note_, generation_), QStringLiteral("[recents] set a disposition"));
}

QCoro::Task<void> DispositionForm::send(QString callId, QString code, QString note, int generation) {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<core::ApiClient> api = api_ ? api_() : nullptr;
  QString message;
  if (!api) {
    message = QStringLiteral("app.agent.disposition_failed");
  } else {
    try {
      QCoro::Task<CallDisposition> setting =
          api->group<AgentDispositionsApi>().set(callId, code, dispositionNote(note));
      (void)co_await std::move(setting);
    } catch (const DispositionError& e) {
      message = e.problem == DispositionError::Problem::pending ? QStringLiteral("app.agent.disposition_pending")
                                                                : QStringLiteral("app.agent.disposition_failed");
    } catch (const std::exception&) {
      message = QStringLiteral("app.agent.disposition_failed");
    }
  }
  if (!*alive || generation != generation_) co_return;
  saving_ = false;
  message_ = message;
  emit changed();
  // An empty message means success. saved() comes last, when saving_ is already false.
  if (message.isEmpty()) emit saved();
}

}  // namespace tarn::recents

/*
 * Edits the link between office hours and statuses for the forwarding page. took() stores the link
 * that was read and makes two equal editors from it: editor_ takes the edits and start_ stays as
 * the reference for dirty(). Edits emit the page's changed(), which comes back through redraw() as
 * this object's own signal. save() and remove() share saving_, so one call runs at a time, and
 * both finish in done() with the notice. After a success the link in force goes through
 * tookInForce(), which starts the editor again.
 */
#include "app/recents/forwarding_office_link.h"

#include "app/contacts/public/status_schedule.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/recents/forwarding_screen_state.h"

namespace tarn::recents {

namespace {

// The QML side uses "" for no choice, the editor an empty optional; this maps the first to the
// second.
std::optional<QString> orNone(const QString& id) { return id.isEmpty() ? std::nullopt : std::optional<QString>(id); }

}  // namespace

ForwardingOfficeLink::ForwardingOfficeLink(ForwardingEditorScreenState& page)
    : QObject(&page), page_(page), statusChoices_(forwardChoiceModel()), schedules_(forwardChoiceModel()) {}

ForwardingOfficeLink::~ForwardingOfficeLink() = default;

// Each list begins with one default entry, id and name empty, as the choice of none: two schedules
// give three rows. Before a link is read the schedules hold that entry alone.
void ForwardingOfficeLink::showLists(const QList<ForwardChoice>& statuses) {
  QList<ForwardChoice> schedules{{}};
  if (link_)
    for (const AvailableSchedule& s : link_->availableSchedules) schedules.append({s.id, s.name});
  statusChoices_->setItems(QList<ForwardChoice>{{}} + statuses);
  schedules_->setItems(schedules);
}

// The editor is built from the stored link_, so the link has to be moved in first. Copying the
// editor last makes dirty() false until the next edit.
void ForwardingOfficeLink::took(OfficeStatusLink link, const QList<contacts::StatusDefinition>& statuses) {
  link_ = std::move(link);
  editor_.emplace(*link_, statuses);
  start_ = editor_;
}

void ForwardingOfficeLink::setEnabled(bool value) {
  if (!editor_) return;
  editor_->enabled = value;
  emit page_.changed();
}

void ForwardingOfficeLink::setSchedule(const QString& id) {
  if (!editor_) return;
  editor_->scheduleId = orNone(id);
  emit page_.changed();
}

QString ForwardingOfficeLink::officeStatus(const QString& officeState) const {
  if (!editor_ || !kOfficeStates.contains(officeState)) return {};
  // statusOf is also what setOfficeStatus assigns through, and it is called on a non-const editor,
  // hence the cast; here the value is only read.
  return const_cast<OfficeHoursLinkEditor&>(*editor_).statusOf(officeState).value_or(QString());
}

void ForwardingOfficeLink::setOfficeStatus(const QString& officeState, const QString& statusId) {
  if (!editor_ || !kOfficeStates.contains(officeState)) return;
  editor_->statusOf(officeState) = orNone(statusId);
  emit page_.changed();
}

void ForwardingOfficeLink::save() {
  if (!editor_ || saving_) return;
  // A link that switches to no status at all is refused here; the switch being off changes nothing.
  if (!editor_->openStatusId && !editor_->closedStatusId && !editor_->breakStatusId && !editor_->holidayStatusId) {
    message_ = QStringLiteral("app.fwdsched.need_one");
    messageOk_ = false;
    emit page_.changed();
    return;
  }
  // Set before the coroutine starts, so a second save or remove is turned away while this one
  // runs.
  saving_ = true;
  message_.clear();
  emit page_.changed();
  platform::detach(saveNow(), QStringLiteral("[forwarding] office hours"));
}

// The notice once a call on the link ended: saved, or the failure's text; the choices stay.
void ForwardingOfficeLink::done(std::exception_ptr error) {
  saving_ = false;
  messageOk_ = !error;
  if (!error) {
    message_ = QStringLiteral("app.panels.saved");
  } else {
    // An error that is not a StatusError is shown with the text for a network failure.
    const auto* e = platform::errorAs<contacts::StatusError>(error);
    message_ = statusErrorTextKey(e ? e->kind : contacts::StatusErrorKind::network);
  }
  emit page_.changed();
}

QCoro::Task<void> ForwardingOfficeLink::saveNow() {
  const std::shared_ptr<bool> alive = page_.alive();
  // The body is built from the editor before the wait, so choices changed during the call are not
  // part of what is sent.
  const status::OfficeHoursLink body = status::OfficeHoursLink::of(*editor_);
  const std::shared_ptr<status::StatusScheduleRepository> links =
      page_.container().read(status::statusScheduleRepositoryProvider);
  QCoro::Task<platform::Outcome<OfficeStatusLink>> saving = platform::outcomeOf([&] { return links->save(body); });
  platform::Outcome<OfficeStatusLink> saved = co_await std::move(saving);
  // The page owns this object, so its flag covers this one as well; no member may be touched once
  // it is false.
  if (!*alive) co_return;
  // On failure the editor is left alone, so the choices stay and can be saved again.
  if (saved && page_.editor()) tookInForce(std::move(saved).value());
  done(saved.failure());
}

void ForwardingOfficeLink::remove() {
  if (!linked() || saving_) return;
  saving_ = true;
  message_.clear();
  emit page_.changed();
  platform::detach(removeNow(), QStringLiteral("[forwarding] office hours removal"));
}

QCoro::Task<void> ForwardingOfficeLink::removeNow() {
  const std::shared_ptr<bool> alive = page_.alive();
  const std::shared_ptr<status::StatusScheduleRepository> links =
      page_.container().read(status::statusScheduleRepositoryProvider);
  QCoro::Task<platform::Outcome<void>> removing = platform::outcomeOf([&] { return links->remove(); });
  const platform::Outcome<void> removed = co_await std::move(removing);
  const std::exception_ptr& error = removed.failure();
  if (!*alive) co_return;
  if (!error && link_ && page_.editor()) {
    // Nothing is linked any more. The offered schedules come with the link, so it is read again;
    // when that read fails the choices start afresh all the same.
    OfficeStatusLink next = *link_;
    // The copy without its schedule is the fallback for the read below: linked() becomes false
    // even if that read fails, and the offered schedules are kept.
    next.schedule.reset();
    QCoro::Task<OfficeStatusLink> reading = platform::valueOr([&] { return links->load(); }, next, "forwarding",
                                                              "the office-hours link was not read again");
    next = co_await std::move(reading);
    if (!*alive || !page_.editor()) co_return;
    tookInForce(std::move(next));
  }
  done(error);
}

// The link in force changed: the editor starts again from it, and the status it may put in force
// is read again.
void ForwardingOfficeLink::tookInForce(OfficeStatusLink link) {
  took(std::move(link), page_.editor()->state().statuses);
  // Refills the lists from the new link; the views are told afterwards, by the changed() in
  // done().
  emit page_.listsChanged();
  page_.container().invalidate(status::statusScheduleProvider);
  platform::detach(page_.container().readNotifier(contacts::myStatusProvider).reload(),
                   QStringLiteral("[forwarding] status after office hours"));
}

}  // namespace tarn::recents

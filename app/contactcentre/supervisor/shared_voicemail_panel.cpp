/*
 * Reads the shared mailboxes, flattens them into one keyed list of box, message and placeholder
 * rows, and claims or releases single messages. start() gives the loader its period; each load()
 * replaces boxes_ whole and rebuilds the rows from it. act() looks a message up in boxes_ to
 * choose between claim and release, marks it in busy_ and starts run(), which ends by asking the
 * loader for a new reading. The rows therefore change only through load(). Both coroutines take an
 * alive guard before their first co_await and must test it before they touch members again.
 */
#include "app/contactcentre/supervisor/shared_voicemail_panel.h"

#include "app/contactcentre/supervisor/supervisor_api.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>

#include <algorithm>

namespace tarn::contactcentre {

using voicemail::VoicemailBox;
using voicemail::VoicemailMessage;

QString sharedMessageTitle(const VoicemailMessage& m) {
  const QString name = m.callerName.trimmed();
  return name.isEmpty() ? m.callerNumber : name;
}

// Keys must be unique over the whole list. Box "b1" with message "m7" gives "b1/box" and
// "b1/m/m7"; without messages it gives "b1/box" and "b1/empty". The "/m/" part keeps a message
// whose id is "box" from colliding with the box's own row.
QList<SharedVoicemailRow> sharedVoicemailRows(const QList<SharedBoxRows>& boxes) {
  QList<SharedVoicemailRow> rows;
  for (const SharedBoxRows& b : boxes) {
    rows.append({b.box.id + QStringLiteral("/box"), QStringLiteral("box"), b.box.id, b.box.id, b.box.extensionNumber,
                 b.box.newMessages.value_or(0), false, false});
    if (b.messages.isEmpty())
      rows.append({b.box.id + QStringLiteral("/empty"), QStringLiteral("empty"), b.box.id, b.box.id,
                   supervisorText(QStringLiteral("vm_no_messages")), 0, false, false});
    for (const VoicemailMessage& m : b.messages)
      rows.append({b.box.id + QStringLiteral("/m/") + m.id, QStringLiteral("message"), b.box.id, m.id,
                   sharedMessageTitle(m), 0, m.claimedByUserId.has_value(), b.box.myRole.has_value()});
  }
  return rows;
}

// The id field goes out under the role name itemId, which delegates must use, since id has a
// meaning of its own in QML.
SharedVoicemailPanelState::SharedVoicemailPanelState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<SharedVoicemailRow>>(
          [](const SharedVoicemailRow& r) { return r.rowKey; },
          std::vector<platform::ListRole<SharedVoicemailRow>>{
              platform::listRole("rowKey", &SharedVoicemailRow::rowKey),
              platform::listRole("kind", &SharedVoicemailRow::kind),
              platform::listRole("boxId", &SharedVoicemailRow::boxId),
              platform::listRole("itemId", &SharedVoicemailRow::id),
              platform::listRole("title", &SharedVoicemailRow::title),
              platform::listRole("count", &SharedVoicemailRow::count),
              platform::listRole("handled", &SharedVoicemailRow::handled),
              platform::listRole("canAct", &SharedVoicemailRow::canAct)})),
      loader_(*this, QStringLiteral("[supervisor] shared voicemail"),
              {[this] { return load(); }, [this] { return boxes_.has_value(); }, [this] { emit changed(); }}) {}

// Ends the lifetime while the members still exist, so a load() or run() resumed later finds its
// guard dead.
SharedVoicemailPanelState::~SharedVoicemailPanelState() { lifetime_.end(); }

void SharedVoicemailPanelState::start() {
  if (!loader_.started()) loader_.start(container().read(panelRefreshInterval));
}

void SharedVoicemailPanelState::retry() { loader_.retry(); }

QCoro::Task<void> SharedVoicemailPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  auto attempt = platform::valueOrNothing(
      [&]() -> QCoro::Task<QList<SharedBoxRows>> {
        QCoro::Task<QList<VoicemailBox>> listing = voicemail::fetchMailboxes(api);
        QList<VoicemailBox> all = co_await std::move(listing);
        QList<VoicemailBox> shared;
        for (const VoicemailBox& b : all)
          if (b.shared) shared.append(b);
        // The numbers compare as text, so "1000" comes before "201"; equal ones keep the order in
        // which they were listed.
        std::stable_sort(shared.begin(), shared.end(), [](const VoicemailBox& a, const VoicemailBox& b) {
          return a.extensionNumber < b.extensionNumber;
        });
        QList<SharedBoxRows> boxes;
        for (const VoicemailBox& b : shared) {  // one box after the other
          QCoro::Task<core::CursorPage<VoicemailMessage>> reading =
              api->group<voicemail::VoicemailApi>().listMessagePage(b.id, std::nullopt, std::nullopt);
          core::CursorPage<VoicemailMessage> page = co_await std::move(reading);
          boxes.append({b, page.items.mid(0, 20)});
        }
        // Reached only when each box was read: a throw on the way drops the boxes already
        // collected, so no partial list is shown.
        co_return boxes;
      },
      "supervisor", "shared voicemail not read");
  std::optional<QList<SharedBoxRows>> got = co_await std::move(attempt);
  // The guard is tested first because loader_ is itself a member. The dereference of got below
  // relies on finish(false) returning false; on this return boxes_ and the rows keep their
  // previous content.
  if (!alive || !loader_.finish(got.has_value())) co_return;
  boxes_ = std::move(*got);
  try {
    rows_->setItems(sharedVoicemailRows(*boxes_));
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[supervisor] shared voicemail not shown:" << e.what();  // a repeated id
  }
  emit changed();
}

void SharedVoicemailPanelState::act(const QString& messageId) {
  if (!busy_.isEmpty() || !boxes_) return;
  for (const SharedBoxRows& b : *boxes_) {
    if (!b.box.myRole) continue;
    for (const VoicemailMessage& m : b.messages) {
      if (m.id != messageId) continue;
      // Set before changed() is emitted, so an act() called from a handler of that signal is
      // already refused.
      busy_ = messageId;
      message_.clear();
      emit changed();
      platform::detach(run(messageId, m.claimedByUserId.has_value()), QStringLiteral("[supervisor] voicemail claim"));
      return;
    }
  }
}

// messageId is taken by value because the coroutine outlives act() and the reference act() was
// given.
QCoro::Task<void> SharedVoicemailPanelState::run(QString messageId, bool release) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  auto attempt = platform::stepOrNote(
      [&]() -> QCoro::Task<void> {
        voicemail::VoicemailApi& vm = api->group<voicemail::VoicemailApi>();
        QCoro::Task<VoicemailMessage> sending = release ? vm.release(messageId) : vm.claim(messageId);
        co_await std::move(sending);
      },
      "supervisor", "voicemail claim failed");
  const bool ok = co_await std::move(attempt);
  if (!alive) co_return;
  messageIsError_ = !ok;
  message_ = supervisorText(!ok       ? QStringLiteral("vm_failed")
                            : release ? QStringLiteral("vm_released")
                                      : QStringLiteral("vm_claimed"));
  // Cleared after a failure too; left set, it would make act() refuse every later command.
  busy_.clear();
  emit changed();
  loader_.reload();
}

}  // namespace tarn::contactcentre

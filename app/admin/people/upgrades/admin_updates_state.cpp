/*
 * Drives the updates page: it reads the available release and the state of a running upgrade, lets
 * an operator check again or install, and turns all of it into the values the page shows.
 * setLocale starts the first reload, and reloadTask stores the replies in check_ and status_,
 * emits changed and arms a one-shot timer while the server is busy or restarting. view() only
 * reads that stored state. The tasks outlive single calls, so they hold a copy of alive_ and test
 * it after an await before they touch a member.
 */
#include "app/admin/people/upgrades/admin_updates_state.h"

#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_confirm.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/admin/people/console/admin_gate.h"
#include "app/auth/ui/step_up_prompter.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/types/enums/date_time.h"

#include <QCoro/QCoroSignal>

namespace tarn::admin {

namespace {

// The order is the order of progress: view() turns the position into a fraction, and its loop
// bound of 7 has to change together with this list.
const char* const kPhases[] = {"requested",  "downloading", "checking", "backing_up",
                               "installing", "migrating",   "verifying"};

QString localDate(const std::optional<QDateTime>& t, const QLocale& locale) {
  return t ? locale.toString(t->toLocalTime().date(), QLocale::ShortFormat) : QString();
}

// Gives an empty string for empty text and for text that does not parse, so callers can test the
// result alone.
QString noteDate(const QString& text, const QLocale& locale) {
  if (text.isEmpty()) return {};
  return localDate(types::parseDateTimeOrNull(text), locale);
}

}  // namespace

// Sections without items are dropped, and a kind that is not known gets the label kind_other, so a
// new kind from the server still shows. An unknown security level becomes empty. securityTone is
// "busy" for medium, for low and also for no level, so it means something only when security is
// set.
ReleaseNotesCard releaseNotesView(const ReleaseNotes& n, const QLocale& locale) {
  ReleaseNotesCard card;
  for (const ReleaseNotesSection& s : n.sections) {
    if (s.items.isEmpty()) continue;
    const bool known = s.kind == u"new" || s.kind == u"improved" || s.kind == u"fixed" || s.kind == u"security";
    QVariantList items;
    for (const QString& item : s.items) items.append(QVariant(releaseNoteSpans(item)));
    card.sections.append(QVariantMap{
        {QStringLiteral("labelKey"), known ? QStringLiteral("kind_") + s.kind : QStringLiteral("kind_other")},
        {QStringLiteral("items"), items}});
  }
  const QString security = n.security.value_or(QString());
  const bool level = security == u"critical" || security == u"high" || security == u"medium" || security == u"low";
  card.version = parseBuildVersion(n.version).version;
  // The untouched text is kept beside the parsed version used for display.
  card.versionSent = n.version;
  card.date = noteDate(n.date, locale);
  card.security = level ? security : QString();
  card.securityTone =
      security == u"critical" || security == u"high" ? QStringLiteral("missed") : QStringLiteral("busy");
  card.summary = n.summary.value_or(QString());
  return card;
}

AdminUpdatesState::AdminUpdatesState(QObject* parent) : platform::ViewModel(parent) {}

// Tasks may still be suspended when the object goes. They share the flag behind alive_, so setting
// it to false makes them return instead of using a dead object.
AdminUpdatesState::~AdminUpdatesState() {
  *alive_ = false;
  // The timer's callback captures this, so it must not fire after destruction.
  poll_.cancel();
  releaseSubscriptions();
}

// The order of the tests matters: unavailable wins over a check kept from an earlier reload, and
// "error" appears only while no check has ever succeeded. A failed refresh after a good one stays
// "normal".
QString AdminUpdatesState::phase() const {
  if (!loaded_) return QStringLiteral("loading");
  if (unavailable_) return QStringLiteral("unavailable");
  if (!check_) return QStringLiteral("error");
  return QStringLiteral("normal");
}

void AdminUpdatesState::setScreen(QObject* stepUp, QObject* page) {
  // Becomes null if the object is of another type, and installTask then goes on without a step-up
  // screen.
  stepUp_ = qobject_cast<auth::StepUpPrompter*>(stepUp);
  page_ = page;
}

void AdminUpdatesState::setLocale(const QString& tag) {
  // Subscribes once only; a second watch would handle each scope change twice.
  if (!watching_) {
    watching_ = true;
    // The buttons follow the scopes without a reload.
    watch(effectiveSystemScopesProvider, [this](const platform::AsyncValue<QSet<QString>>& v) {
      // While the scopes are loading or failed, the last known ones stay in force.
      if (!v.hasValue()) return;
      scopes_ = v.value();
      emit changed();
    });
  }
  // Turns "de_AT" into "de-AT", and an empty tag into no locale at all.
  const std::optional<QString> t =
      tag.isEmpty() ? std::nullopt : std::optional<QString>(QString(tag).replace(u'_', u'-'));
  // The same tag again costs no request once a reload has finished. localeSet_ is needed because
  // an empty tag equals the initial empty locale_.
  if (loaded_ && localeSet_ && t == locale_) return;
  locale_ = t;
  localeSet_ = true;
  reload();
}

void AdminUpdatesState::reload() { platform::detach(reloadTask(), QStringLiteral("admin updates reload")); }
void AdminUpdatesState::checkNow() { platform::detach(checkNowTask(), QStringLiteral("admin updates check")); }
void AdminUpdatesState::install() { platform::detach(installTask(), QStringLiteral("admin updates install")); }

// An upgrade error with its own text goes first; the rest fall back to the general admin texts.
QString AdminUpdatesState::errorKeyOf(std::exception_ptr thrown) const {
  const core::ApiError e = core::toApiError(thrown);
  const QString own = upgradeErrorKey(e);
  return own.isEmpty() ? adminErrorKey(e) : QStringLiteral("app.admin_updates.") + own;
}

QCoro::Task<void> AdminUpdatesState::reloadTask() {
  // A reload asked for by hand replaces the pending poll, so the timer does not start another one
  // beside it.
  poll_.cancel();
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<UpgradesRepository> repo = container().read(upgradesRepositoryProvider);
  bool unavailable = false;
  std::optional<UpgradeCheck> check;
  std::exception_ptr checkError;
  QCoro::Task<UpgradeCheck> reading = repo->available(locale_);
  try {
    check = co_await std::move(reading);
  } catch (const UpgradeUnavailable&) {
    // Not an error for the page: it gets a phase of its own, and the status is not asked for.
    unavailable = true;
  } catch (...) {
    checkError = std::current_exception();
  }
  if (!*alive) co_return;
  std::optional<UpgradeStatus> status = status_;
  bool statusFailedWhileBusy = false;
  if (!unavailable) {
    QCoro::Task<std::optional<UpgradeStatus>> asking = repo->status();
    try {
      std::optional<UpgradeStatus> read = co_await std::move(asking);
      if (!*alive) co_return;
      // An unreadable reply while busy is the server restarting, never an idle server.
      if (!read && isUpgradeBusy(status_)) {
        statusFailedWhileBusy = true;
        status = status_;
      } else {
        status = std::move(read);
      }
    } catch (const core::ApiError&) {
      if (!*alive) co_return;
      // A failed read keeps the last known status, so a running upgrade does not vanish from the
      // page.
      status = status_;
      statusFailedWhileBusy = isUpgradeBusy(status_);
    }
    if (!*alive) co_return;
  }
  // Has to be read before status_ is overwritten below, since the old value decides whether a
  // failed check counts as a restart.
  const bool wasBusy = isUpgradeBusy(status_);
  loaded_ = true;
  unavailable_ = unavailable;
  status_ = unavailable ? std::nullopt : status;
  // A failed check leaves the earlier one in place.
  if (check) check_ = check;
  // While the server was busy a failure means it restarts: keep polling, hide the error.
  restarting_ = statusFailedWhileBusy || (checkError && wasBusy);
  errorKey_ = restarting_ || !checkError ? QString() : adminErrorKey(checkError);
  emit changed();
  // The next poll is armed only after the replies are in, so a slow server does not pile up polls.
  // Polling ends with the first reload that finds the server neither busy nor restarting.
  if (isUpgradeBusy(status_) || restarting_) {
    const std::chrono::milliseconds interval = container().read(upgradePollInterval);
    poll_ = container().read(core::timersProvider)->singleShot(interval, [this] { reload(); });
  }
  emit reloaded();
}

QCoro::Task<void> AdminUpdatesState::checkNowTask() {
  // A second press while a check runs does nothing. The flag is cleared after success and failure
  // alike.
  if (checking_) co_return;
  const std::shared_ptr<bool> alive = alive_;
  checking_ = true;
  emit changed();
  std::shared_ptr<UpgradesRepository> repo = container().read(upgradesRepositoryProvider);
  QCoro::Task<UpgradeCheck> checking = repo->checkNow(locale_);
  try {
    UpgradeCheck c = co_await std::move(checking);
    if (!*alive) co_return;
    check_ = std::move(c);
  } catch (...) {
    if (!*alive) co_return;
    emit toast(errorKeyOf(std::current_exception()));
  }
  checking_ = false;
  emit changed();
}

QCoro::Task<void> AdminUpdatesState::installTask() {
  // Checked again here, not only in view(), since the state may have changed since the button was
  // drawn.
  if (installing_ || !check_ || !canInstallUpgrade(*check_, status_) || !canOperate()) co_return;
  const std::shared_ptr<bool> alive = alive_;
  // Copied before the dialog, so a reload that replaces check_ meanwhile does not change what is
  // requested. canInstallUpgrade may return true only when latestVersion is set, as it is read
  // here without a test.
  const QString version = *check_->latestVersion;
  QPointer<AdminUpdatesState> self(this);
  QPointer<QObject> page = page_;
  AdminConfirmScreen screen;
  // If no page was set or it is already destroyed, only this object has to be alive for the test
  // to pass.
  screen.shown = [self, page] { return self && (!page || page->property("visible").toBool()); };
  // Opens the dialog through confirming_ and waits for answerConfirm; the texts passed in are not
  // used. The captures live in the lambda object, so that object must outlast the wait, and self
  // is tested again afterwards.
  screen.ask = [self](AdminConfirmTexts) -> QCoro::Task<bool> {
    if (!self) co_return false;
    self->confirming_ = true;
    emit self->changed();
    QCoro::Task<bool> answered = qCoro(self.data(), &AdminUpdatesState::confirmAnswered);
    const bool yes = co_await std::move(answered);
    if (self) {
      self->confirming_ = false;
      emit self->changed();
    }
    co_return yes;
  };
  if (stepUp_) screen.stepUp = stepUp_->screen(screen.shown);
  QCoro::Task<bool> confirming = confirmAdminAction(
      screen, container(),
      {QStringLiteral("app.admin_updates.confirm_title"), QStringLiteral("app.admin_updates.confirm_lead"),
       QStringLiteral("app.admin_updates.confirm_ok")});
  const bool go = co_await std::move(confirming);
  if (!*alive || !go) co_return;
  installing_ = true;
  emit changed();
  std::shared_ptr<UpgradesRepository> repo = container().read(upgradesRepositoryProvider);
  QCoro::Task<void> requesting = repo->requestUpgrade(version);
  try {
    co_await std::move(requesting);
    if (!*alive) co_return;
    emit toast(QStringLiteral("app.admin_updates.requested"));
  } catch (...) {
    if (!*alive) co_return;
    emit toast(errorKeyOf(std::current_exception()));
  }
  installing_ = false;
  emit changed();
  // Runs after success and failure alike. After a request that was accepted, this reload finds the
  // busy status and starts the polling.
  QCoro::Task<void> reloading = reloadTask();
  co_await std::move(reloading);
}

void AdminUpdatesState::answerConfirm(bool confirmed) {
  // An answer that comes while no dialog is open is ignored.
  if (confirming_) emit confirmAnswered(confirmed);
}

UpdatesView AdminUpdatesState::view() const {
  UpdatesView v;
  if (!check_) return v;
  const UpgradeCheck& c = *check_;
  // Dates follow the default QLocale; locale_ only goes along with the requests.
  const QLocale locale;
  const BuildVersion installed = parseBuildVersion(c.installedVersion);
  // The value comes before the optional key here, but after it in UpdateInfoRow.
  auto row = [&v](const char* key, const QString& value, const QString& valueKey = {}) {
    v.rows.append(QVariant::fromValue(UpdateInfoRow{QLatin1String(key), valueKey, value}));
  };
  row("version", installed.version);
  if (installed.commit) row("build", *installed.commit);
  // The build date goes first; the date of the installed notes stands in only if there is none, so
  // at most one of the two rows appears.
  if (installed.built)
    row("built", localDate(installed.built, locale));
  else if (c.installedNotes && !noteDate(c.installedNotes->date, locale).isEmpty())
    row("released", noteDate(c.installedNotes->date, locale));
  // An unknown channel gets no text key and shows its raw name.
  const bool knownChannel = c.channel == u"stable" || c.channel == u"beta" || c.channel == u"nightly";
  row("channel", c.channel, knownChannel ? QStringLiteral("channel_") + c.channel : QString());
  if (c.checkedAt) {
    const std::optional<QDateTime> at = types::parseDateTimeOrNull(*c.checkedAt);
    if (at) row("checked", formatDayAndTime(*at, locale));
  }
  // Stays in force for a status word that none of the branches below knows.
  v.statusKey = QStringLiteral("status_unchecked");
  v.statusTone = QStringLiteral("neutral");
  if (c.status == u"off" || c.status == u"up_to_date") {
    v.statusKey = QStringLiteral("status_") + c.status;
  } else if (c.status == u"available") {
    v.statusKey = QStringLiteral("status_available");
    v.statusTone = QStringLiteral("accent");
  } else if (c.status == u"error") {
    v.statusKey = QStringLiteral("status_error");
    v.statusTone = QStringLiteral("missed");
  }
  v.status = c.status;
  v.latest = c.latestVersion ? parseBuildVersion(*c.latestVersion).version : QString();
  if (c.status == u"error")
    v.errorLine = c.error == QStringLiteral("bad_manifest")        ? QStringLiteral("err_bad_manifest")
                  : c.error == QStringLiteral("installed_unknown") ? QStringLiteral("err_installed_unknown")
                                                                   : QStringLiteral("err_unreachable");
  if (c.status == u"available") v.blockers = c.blockers;
  // Shown for copying only: the app never runs it.
  if (c.status == u"available" && !c.canSelfUpgrade) v.manual = c.manualCommand;
  // A requested upgrade is pending only until its record appears; from then on the progress block
  // shows it.
  v.pending = status_ && (status_->rollbackPending || (status_->upgradePending && !status_->upgrade));
  v.canOperate = canOperate();
  v.showCheck = c.enabled;
  v.showInstall = canInstallUpgrade(c, status_);
  v.latestSent = c.latestVersion.value_or(QString());
  v.installedSent = c.installedVersion;
  if (status_ && status_->upgrade) {
    const RunningUpgrade& u = *status_->upgrade;
    UpgradeProgressView& p = v.progress;
    v.hasProgress = true;
    p.state = u.result ? *u.result : QStringLiteral("running");
    p.version = parseBuildVersion(u.version).version;
    p.from = parseBuildVersion(u.fromVersion).version;
    p.detail = u.detail;
    p.lineKey = QStringLiteral("prog_running");
    if (u.result == QStringLiteral("done"))
      p.lineKey = QStringLiteral("prog_done");
    else if (u.result == QStringLiteral("rolled_back"))
      p.lineKey = QStringLiteral("prog_rolled_back");
    else if (u.result)
      p.lineKey = QStringLiteral("prog_failed");
    p.running = !u.result.has_value();
    int index = -1;
    for (int i = 0; i < 7; ++i)
      if (u.phase == QLatin1String(kPhases[i])) index = i;
    // Gives 0.5 for backing_up (index 3, 4 / 8) and 0.875 for verifying, so a phase alone never
    // reads as complete. An unknown phase or rolling_back gives -1, which stands for no measurable
    // progress.
    p.progress = index >= 0 ? (index + 1) / 8.0 : -1.0;
    if (index >= 0 || u.phase == u"rolling_back") p.phaseKey = QStringLiteral("phase_") + u.phase;
  }
  const QList<ReleaseNotes> notes = notesToShow(c);
  for (const ReleaseNotes& n : notes) v.notes.append(QVariant::fromValue(releaseNotesView(n, locale)));
  // True for an available release even if it came without notes.
  v.whatsNew = !notes.isEmpty() || c.status == u"available";
  const std::optional<ReleaseNotes> just = justInstalledNotes(c, status_);
  // Notes of an upgrade just installed win. The installed version's notes appear only if there are
  // no others to show, so the two flags are never both set.
  if (just) {
    v.hasUpdatedNotes = true;
    v.updatedNotes = releaseNotesView(*just, locale);
  } else if (c.installedNotes && notes.isEmpty()) {
    v.hasInstalledNotes = true;
    v.installedNotes = releaseNotesView(*c.installedNotes, locale);
  }
  return v;
}

}  // namespace tarn::admin

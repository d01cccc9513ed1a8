/*
 * Fetches the server's upgrade data, sorts the failures of those calls, and works out what a
 * loaded check and status mean for the page. UpgradesRepository calls UpgradesApi, which composes
 * a request, awaits the reply and decodes it into a record. The two check calls pass through
 * guardUpgradeCall, while status() sorts its own failures and requestUpgrade() relies on the
 * console's shared guard. The free functions keep no request state and work only on the values
 * passed in.
 */
#include "app/admin/people/upgrades/admin_upgrades.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/timeout.h"

#include <QtCore/QRegularExpression>

namespace tarn::admin {

// Each record the header declares with TARN_RECORD has its line here, with parts listed before the
// records that hold them.
TARN_RECORD_DEFINE(RunningUpgrade)
TARN_RECORD_DEFINE(RollbackRecord)
TARN_RECORD_DEFINE(AutoUpdateSchedule)
TARN_RECORD_DEFINE(UpgradeSnapshot)
TARN_RECORD_DEFINE(UpgradeStatus)
TARN_RECORD_DEFINE(ReleaseNotesSection)
TARN_RECORD_DEFINE(ReleaseNotes)
TARN_RECORD_DEFINE(UpgradeCheck)
TARN_RECORD_DEFINE(UpgradeRequestReply)

bool isUpgradeBusy(const std::optional<UpgradeStatus>& s) {
  // Only the presence of a result counts, not its text: an upgrade with result "failed" and
  // nothing pending is not busy. A missing status also reads as not busy.
  return s && (s->upgradePending || (s->upgrade && !s->upgrade->result));
}

bool canInstallUpgrade(const UpgradeCheck& c, const std::optional<UpgradeStatus>& s) {
  // The request has to name a version, so a missing or empty latestVersion rules out an upgrade
  // even when the status is "available".
  if (c.status != u"available" || !c.canSelfUpgrade || !c.latestVersion || c.latestVersion->isEmpty()) return false;
  // Stricter than isUpgradeBusy, because a pending rollback blocks the upgrade too. Without a
  // status this test is skipped and the check alone decides.
  if (s && (s->upgradePending || (s->upgrade && !s->upgrade->result) || s->rollbackPending)) return false;
  return true;
}

QList<ReleaseNotes> notesToShow(const UpgradeCheck& c) {
  // Notes the server sends along with another status are dropped.
  return c.status == u"available" ? c.notes : QList<ReleaseNotes>();
}

std::optional<ReleaseNotes> justInstalledNotes(const UpgradeCheck& c, const std::optional<UpgradeStatus>& s) {
  // An empty result differs from "done", so an upgrade that is still running stops here as well.
  if (!s || !s->upgrade || s->upgrade->result != QStringLiteral("done") || !c.installedNotes) return std::nullopt;
  const QString& v = s->upgrade->version;
  // Three versions have to agree as exact text. With an upgrade to "1.5.0", notes for "1.5.0" and
  // "1.5.0" installed, the notes are returned; if "1.5.1" is installed by now, nothing is.
  if (c.installedNotes->version != v || c.installedVersion != v) return std::nullopt;
  return c.installedNotes;
}

BuildVersion parseBuildVersion(const QString& text) {
  // The version part may not contain "+", the time needs exactly 14 digits, and the commit needs 4
  // to 40 lowercase hex digits. A commit written "ABC123F" fails the whole match.
  static const QRegularExpression re(QStringLiteral("^([^+]+)\\+(\\d{14})\\.([0-9a-f]{4,40})$"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return {text, std::nullopt, std::nullopt};
  const QDateTime built = QDateTime::fromString(m.captured(2), QStringLiteral("yyyyMMddHHmmss"));
  BuildVersion out{m.captured(1), std::nullopt, m.captured(3)};
  // fromString yields a local time, so the same date and clock time are relabelled as UTC;
  // converting with toUTC() would shift them by the local offset. Fourteen digits that form no
  // date, such as month 13, leave built empty but keep the version and commit.
  if (built.isValid()) out.built = QDateTime(built.date(), built.time(), Qt::UTC);
  return out;
}

QVariantList releaseNoteSpans(const QString& text) {
  // A mark needs a closing partner and at least one character inside, otherwise it stays in the
  // plain text. Marks do not nest: "**a `b` c**" is one bold run with its backticks kept.
  static const QRegularExpression marks(QStringLiteral("\\*\\*([^*]+)\\*\\*|`([^`]+)`"));
  QVariantList out;
  auto span = [&out](const QString& t, const char* kind) {
    // Drops the empty plain runs that arise when a mark starts or ends the text, or when two marks
    // touch.
    if (!t.isEmpty())
      out.append(QVariantMap{{QStringLiteral("text"), t}, {QStringLiteral("kind"), QLatin1String(kind)}});
  };
  // End of the last mark handled. "Set `id` to **one** now" gives plain "Set ", code "id", plain "
  // to ", bold "one" and, after the loop, plain " now".
  qsizetype at = 0;
  for (auto it = marks.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    span(text.mid(at, m.capturedStart() - at), "plain");
    // Group 1 is non-empty exactly when the bold alternative matched, since its pattern requires a
    // character.
    if (m.capturedLength(1) > 0)
      span(m.captured(1), "bold");
    else
      span(m.captured(2), "code");
    at = m.capturedEnd();
  }
  span(text.mid(at), "plain");
  return out;
}

QString upgradeErrorKey(const core::ApiError& e) {
  // Both codes share one key because its text covers either case: "An upgrade or rollback is
  // already pending."
  if (e.code == u"VELK-UPGRADE-ROLLBACK-PENDING" || e.code == u"VELK-UPGRADE-PENDING")
    return QStringLiteral("err_pending");
  if (e.code == u"VELK-UPGRADE-NOT-AVAILABLE") return QStringLiteral("err_not_available");
  if (e.code == u"VELK-UPGRADE-NEEDS-DECISION") return QStringLiteral("err_needs_decision");
  if (e.code == u"VELK-UPGRADE-MANUAL-ONLY") return QStringLiteral("err_manual_only");
  return {};
}

namespace {

// Runs a check call: a server without the interface becomes UpgradeUnavailable.
template <typename T>
QCoro::Task<T> guardUpgradeCall(std::function<QCoro::Task<T>()> call) {
  // The handlers only record the outcome; the exception for the caller is thrown after the try
  // block.
  std::exception_ptr thrown;
  bool unavailable = false;
  try {
    // The call is a by-value parameter and so lives in this coroutine's frame. That keeps the
    // lambda's captures alive while its own coroutine is suspended; taking it by reference could
    // leave them dangling.
    QCoro::Task<T> running = call();
    co_return co_await std::move(running);
  } catch (const platform::HttpException& e) {
    // A failure without a response has no status, matches none of the cases below and becomes an
    // ApiError.
    const std::optional<int> status = e.response ? std::optional<int>(e.response->statusCode) : std::nullopt;
    const core::ApiError api = core::toApiError(std::current_exception());
    // A 404 with a VELK-UPGRADE code comes from the upgrade interface itself, so it stays an error
    // with its own text. A 404 with another code, or none, means the interface is absent.
    if (status == 404)
      unavailable = !api.code.startsWith(QLatin1String("VELK-UPGRADE"));
    else if (status == 405 || status == 501)
      unavailable = true;
    else if (status && *status >= 200 && *status < 300)
      unavailable = true;  // a body that is not the expected JSON
    if (!unavailable) thrown = std::make_exception_ptr(api);
  } catch (const core::DecodeError&) {
    unavailable = true;
  } catch (...) {
    thrown = std::current_exception();
  }
  if (unavailable) throw UpgradeUnavailable();
  // Each handler sets either unavailable or thrown, so thrown is not null here. A new handler has
  // to keep to that, because rethrowing a null exception_ptr is undefined behaviour.
  std::rethrow_exception(thrown);
}

const core::ApiPath kUpgrades(QStringLiteral("system/upgrades"));

}  // namespace

QCoro::Task<UpgradeStatus> UpgradesApi::getStatus() const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), kUpgrades));
  const platform::Response reply = co_await std::move(sending);
  co_return UpgradeStatus::fromJson(objectOf(reply));
}

QCoro::Task<UpgradeCheck> UpgradesApi::getAvailable(std::optional<QString> lang) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("system/upgrades/available")),
                   {{QStringLiteral("lang"), lang}}));
  const platform::Response reply = co_await std::move(sending);
  co_return UpgradeCheck::fromJson(objectOf(reply));
}

QCoro::Task<UpgradeCheck> UpgradesApi::check(std::optional<QString> lang) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("system/upgrades/check")),
                   {{QStringLiteral("lang"), lang}}));
  const platform::Response reply = co_await std::move(sending);
  co_return UpgradeCheck::fromJson(objectOf(reply));
}

QCoro::Task<UpgradeRequestReply> UpgradesApi::upgrade(QString version) const {
  const QJsonObject body{{QStringLiteral("version"), version}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("system/upgrades/upgrade")), {},
                   platform::RequestBody(body)));
  const platform::Response reply = co_await std::move(sending);
  co_return UpgradeRequestReply::fromJson(objectOf(reply));
}

QCoro::Task<UpgradeCheck> UpgradesRepository::available(std::optional<QString> lang) {
  // The lambda captures this copy rather than the repository, so the client stays alive through
  // the request even if the repository is released meanwhile.
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<UpgradeCheck> guarded = guardUpgradeCall<UpgradeCheck>([api, lang]() -> QCoro::Task<UpgradeCheck> {
    if (!api) throw core::ApiError({}, std::nullopt, true);
    QCoro::Task<UpgradeCheck> reading = api->group<UpgradesApi>().getAvailable(lang);
    co_return co_await std::move(reading);
  });
  co_return co_await std::move(guarded);
}

QCoro::Task<UpgradeCheck> UpgradesRepository::checkNow(std::optional<QString> lang) {
  std::shared_ptr<core::ApiClient> api = api_;
  QCoro::Task<UpgradeCheck> guarded = guardUpgradeCall<UpgradeCheck>([api, lang]() -> QCoro::Task<UpgradeCheck> {
    if (!api) throw core::ApiError({}, std::nullopt, true);
    QCoro::Task<UpgradeCheck> checking = api->group<UpgradesApi>().check(lang);
    co_return co_await std::move(checking);
  });
  co_return co_await std::move(guarded);
}

QCoro::Task<std::optional<UpgradeStatus>> UpgradesRepository::status() {
  if (!api_) throw core::ApiError({}, std::nullopt, true);
  try {
    QCoro::Task<UpgradeStatus> reading = api_->group<UpgradesApi>().getStatus();
    co_return co_await std::move(reading);
  } catch (const platform::HttpException& e) {
    // A success status with an HttpException means the reply arrived but its body was unusable, so
    // there is no status to show. Unlike in the check calls, a 404 here becomes an ApiError.
    if (e.response && e.response->statusCode >= 200 && e.response->statusCode < 300) co_return std::nullopt;
    throw core::toApiError(std::current_exception());
  } catch (const platform::TimeoutError&) {
    // Needs its own handler: the last one would turn a timeout into "no status", which
    // isUpgradeBusy reads as idle.
    throw core::toApiError(std::current_exception());
  } catch (const core::ApiError&) {
    // Keeps an ApiError from falling into the handler below, which would hide it.
    throw;
  } catch (...) {
    platform::noteHandledFailure("admin.upgrades", "no upgrade status; the progress card hides");
    co_return std::nullopt;
  }
}

QCoro::Task<void> UpgradesRepository::requestUpgrade(QString version) {
  std::shared_ptr<core::ApiClient> api = api_;
  // Uses the console's common guard, so the UpgradeUnavailable sorting of guardUpgradeCall does
  // not apply to this request.
  QCoro::Task<void> guarded = core::guardAdminCall<void>([api, version]() -> QCoro::Task<void> {
    if (!api) throw core::ApiError({}, std::nullopt, true);
    QCoro::Task<UpgradeRequestReply> sending = api->group<UpgradesApi>().upgrade(version);
    (void)co_await std::move(sending);
  });
  co_await std::move(guarded);
}

const platform::Provider<std::shared_ptr<UpgradesRepository>> upgradesRepositoryProvider(
    QStringLiteral("upgradesRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<UpgradesRepository>(ref.watch(core::apiClientProvider)); });

const platform::Provider<std::chrono::milliseconds> upgradePollInterval(QStringLiteral("upgradePollInterval"),
                                                                        [](platform::Ref&) {
                                                                          // The 5 s polling step of the updates page, in
                                                                          // milliseconds.
                                                                          return std::chrono::milliseconds(5000);
                                                                        });

}  // namespace tarn::admin

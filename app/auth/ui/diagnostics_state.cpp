#include "app/auth/ui/diagnostics_state.h"
#include "app/platform/async/handled_failure.h"

#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::auth {

namespace {

// The status pill's tones (TarnStatusTone): green, red, amber; a skipped step stays neutral.
QString toneOf(DiagStatus status) {
  switch (status) {
    case DiagStatus::ok:
      return QStringLiteral("available");
    case DiagStatus::failed:
      return QStringLiteral("missed");
    case DiagStatus::pending:
      return QStringLiteral("busy");
    case DiagStatus::skipped:
      break;
  }
  return QStringLiteral("neutral");
}

}  // namespace

QList<DiagRow> diagRows(const DiagRunState& state) {
  QList<DiagRow> rows;
  for (const DiagResult& r : state.results) {
    const QString step = diagStepName(r.step);
    const QString status = diagStatusName(r.status);
    DiagRow row{QStringLiteral("diag-") + step,
                QStringLiteral("app.diagnostics.step.") + step,
                status,
                QStringLiteral("app.diagnostics.status.") + status,
                {},
                toneOf(r.status)};
    if (r.status != DiagStatus::failed) row.messageKey = r.message.value_or(QString());
    // A repeated step (never from the check) keeps its first row.
    bool seen = false;
    for (const DiagRow& other : rows) seen = seen || other.key == row.key;
    if (!seen) rows.append(row);
  }
  return rows;
}

DiagnosticsState::DiagnosticsState(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
  rows_ = new DiagRowModel(
      [](const DiagRow& r) { return r.key; },
      {platform::listRole("rowKey", &DiagRow::key), platform::listRole("stepKey", &DiagRow::stepKey),
       platform::listRole("status", &DiagRow::status), platform::listRole("statusKey", &DiagRow::statusKey),
       platform::listRole("messageKey", &DiagRow::messageKey), platform::listRole("tone", &DiagRow::tone)},
      this);
}

DiagnosticsState::~DiagnosticsState() { *alive_ = false; }

QString DiagnosticsState::reportText() const {
  return connectionReportText(state_, deps_.appVersion, deps_.serverHost ? deps_.serverHost() : QString());
}

void DiagnosticsState::publish(DiagRunState state) {
  state_ = std::move(state);
  rows_->setItems(diagRows(state_));
  emit stateChanged();
}

QCoro::Task<void> DiagnosticsState::runCheck() {
  if (state_.running) co_return;
  publish({true, {}});
  auto alive = alive_;
  auto results = std::make_shared<QList<DiagResult>>();
  DiagReport report = [this, alive, results](DiagStep step, DiagStatus status, std::optional<QString> message,
                                             std::optional<QString> code) {
    results->append({step, status, std::move(message), std::move(code)});
    if (*alive) publish({true, *results});
  };
  DiagSkipFrom skipFrom = [results](DiagStep step) { appendSkipped(*results, step); };
  DiagnosisInputs inputs;
  if (deps_.inputs) inputs = deps_.inputs();
  QCoro::Task<bool> check = platform::stepOrNote(
      [&] { return connectionDiagnosis(std::move(inputs), std::move(report), std::move(skipFrom)); }, "auth.ui",
      "The rows reported so far stay; the run ends.");
  co_await std::move(check);
  if (*alive) publish({false, *results});
}

void DiagnosticsState::run() { platform::detach(runCheck(), QStringLiteral("diagnostics run")); }

void DiagnosticsState::copy() {
  const QString text = reportText();
  if (deps_.copyText)
    deps_.copyText(text);
  else if (QClipboard* clipboard = QGuiApplication::clipboard())
    clipboard->setText(text);
  emit copied();
}

}  // namespace tarn::auth

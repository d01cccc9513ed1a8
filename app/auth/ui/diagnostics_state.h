#pragma once
// The kept state of the diagnostics page (route "/onboarding/diagnostics"): one run of the
// connection check at a time, its rows as they are reported, the line above them, and the
// copyable report. The page starts a run after its first frame; copy() is the user's action
// and the only thing that puts the report on the clipboard. The report holds no secret: step
// names, statuses, short codes, the app version and the server's host.
// Threading: event loop only.

#include "app/auth/ui/connection_diagnosis.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tarn::auth {

// A row as the page shows it: text keys for the step, the status and the message.
struct DiagRow {
  QString key;  // "diag-" + step name
  QString stepKey;
  QString status;  // the status's name
  QString statusKey;
  QString messageKey;  // empty: no second line
  QString tone;        // the status pill's tone
  bool operator==(const DiagRow&) const = default;
};
using DiagRowModel = platform::KeyedListModel<DiagRow>;

// The rows of a state: one per result in report order; failed rows carry no second line
// (their message is the line above the list).
QList<DiagRow> diagRows(const DiagRunState& state);

class DiagnosticsState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool running READ running NOTIFY stateChanged)
  Q_PROPERTY(QAbstractListModel* rows READ rowsModel CONSTANT)
  Q_PROPERTY(QString summaryKey READ summaryKey NOTIFY stateChanged)
  Q_PROPERTY(bool summaryError READ summaryError NOTIFY stateChanged)
  Q_PROPERTY(QString reportText READ reportText NOTIFY stateChanged)

 public:
  struct Deps {
    std::function<DiagnosisInputs()> inputs;  // read at the start of every run
    QString appVersion;
    std::function<QString()> serverHost;
    std::function<void(QString)> copyText;  // empty: the system clipboard
  };
  explicit DiagnosticsState(Deps deps, QObject* parent = nullptr);
  ~DiagnosticsState() override;

  const DiagRunState& state() const { return state_; }
  bool running() const { return state_.running; }
  QAbstractListModel* rowsModel() const { return rows_; }
  const DiagRowModel& rows() const { return *rows_; }
  QString summaryKey() const { return diagSummary(state_).key; }
  bool summaryError() const { return diagSummary(state_).error; }
  QString reportText() const;

  // A run of the check; ignored while one runs. Completes when the run ended.
  QCoro::Task<void> runCheck();
  Q_INVOKABLE void run();
  // Puts the report on the clipboard; copied() then shows the short message.
  Q_INVOKABLE void copy();

 signals:
  void stateChanged();
  void copied();

 private:
  void publish(DiagRunState state);

  Deps deps_;
  DiagRunState state_;
  DiagRowModel* rows_ = nullptr;  // a child
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::auth

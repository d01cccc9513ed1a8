#pragma once
// The state of the new-SMS sheet (qml/NewSmsSheet.qml, the registry's "new-sms" sheet): the
// sender chosen among the company's enabled lines (else the thread's own line, else typed),
// the recipient and the text; a send keeps its Idempotency-Key while the fields stay the same.
// Threading: event loop only.

#include "app/inbox/sms/sms_records.h"
#include "app/inbox/sms/sms_repository.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::inbox {

// An enabled line the text may go out from, by number.
struct SmsLineRow {
  QString number;
  QString text;  // the number, with its label in brackets
  bool operator==(const SmsLineRow&) const = default;
};

class NewSmsSheetState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString from READ from WRITE setFrom NOTIFY changed)
  Q_PROPERTY(QString to READ to WRITE setTo NOTIFY changed)
  Q_PROPERTY(QString body READ body WRITE setBody NOTIFY changed)
  // The enabled lines, roles number, lineText.
  Q_PROPERTY(QAbstractListModel* lines READ linesModel CONSTANT)
  // "fixed" (one line, chosen), "menu" (two or more), "field" (none, or one that is not `from`).
  Q_PROPERTY(QString fromMode READ fromMode NOTIFY changed)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(QString counterText READ counterText NOTIFY changed)

 public:
  explicit NewSmsSheetState(QObject* parent = nullptr);
  ~NewSmsSheetState() override;

  // Starts the sheet anew: fields filled, the lines loaded.
  Q_INVOKABLE void start(const QString& conversationId, const QString& recipient, const QString& text);
  Q_INVOKABLE void end();
  Q_INVOKABLE void send();

  QString from() const { return from_; }
  QString to() const { return to_; }
  QString body() const { return body_; }
  void setFrom(const QString& v);
  void setTo(const QString& v);
  void setBody(const QString& v);
  const QList<SmsLineRow>& lines() const { return rows_.items(); }
  QAbstractListModel* linesModel() { return &rows_; }
  QString fromMode() const;
  bool sending() const { return sending_; }
  bool canSend() const;
  QString errorKey() const { return error_ ? smsErrorText(*error_) : QString(); }
  QString counterText() const;

 signals:
  void changed();
  // The message went into this thread.
  void sent(const QString& conversationId);

 private:
  QCoro::Task<void> runLines(QString conversationId);
  QCoro::Task<void> runSend(QString from, QString to, QString body);

  platform::Lifetime shown_;
  std::shared_ptr<SmsRepository> repo_;
  QString from_;
  QString to_;
  QString body_;
  QList<SmsNumber> lines_;
  platform::KeyedListModel<SmsLineRow> rows_;
  bool sending_ = false;
  std::optional<SmsSendProblem> error_;
  SmsSendKeySource keys_;
};

}  // namespace tarn::inbox

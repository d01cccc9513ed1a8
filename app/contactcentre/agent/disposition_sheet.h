#pragma once
// DispositionSheetState: the wrap-up of a queue call of the history. The server's codes as chips
// (read each time the sheet opens; none and a message after a failed read), one chosen at a time,
// a note, and Save while a code is chosen. A refusal keeps the sheet, the code and the note,
// with the reason under the note ("pending" when the server answered 409); a save closes it.
// Closing without saving blocks nothing. Threading: event loop only.

#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::contactcentre {

class DispositionService;

// One of the server's codes as its chip shows it.
struct DispositionChip {
  QString code;
  QString label;  // the label, or the code when the label is empty
  bool operator==(const DispositionChip&) const = default;
};

class DispositionSheetState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  // Roles code, label; the chips stay while a code is chosen (the chosen one keeps the keyboard).
  Q_PROPERTY(QAbstractListModel* codes READ codesModel CONSTANT)
  Q_PROPERTY(int codeCount READ codeCount NOTIFY changed)
  Q_PROPERTY(QString selected READ selected NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  // The text key under the note ("" for none).
  Q_PROPERTY(QString messageKey READ messageKey NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

 public:
  explicit DispositionSheetState(QObject* parent = nullptr);
  ~DispositionSheetState() override;
  // Without a container (tests): this service, or none.
  void setService(std::shared_ptr<DispositionService> service) {
    service_ = std::move(service);
    serviceSet_ = true;
  }

  bool loading() const { return loading_; }
  const QList<DispositionChip>& codes() const { return codes_.items(); }
  QAbstractListModel* codesModel() { return &codes_; }
  int codeCount() const { return codes_.size(); }
  QString selected() const { return selected_; }
  QString note() const { return note_; }
  QString messageKey() const { return message_; }
  bool saving() const { return saving_; }
  bool canSave() const { return !selected_.isEmpty() && !saving_; }

  // The sheet opens for this call of the history: the codes are read again.
  Q_INVOKABLE void begin(const QString& callId);
  // Chooses the code, or clears it when it is the chosen one (not while saving).
  Q_INVOKABLE void toggle(const QString& code);
  Q_INVOKABLE void setNote(const QString& text);
  Q_INVOKABLE void save();

 signals:
  void changed();
  // The disposition is stored: the sheet closes and its opener says so.
  void saved();

 private:
  std::shared_ptr<DispositionService> service();
  QCoro::Task<void> load(int generation);
  QCoro::Task<void> send(QString callId, QString code, QString note, int generation);

  std::shared_ptr<DispositionService> service_;
  bool serviceSet_ = false;
  QString callId_;
  platform::KeyedListModel<DispositionChip> codes_;
  QString selected_;
  QString note_;
  QString message_;
  bool loading_ = false;
  bool saving_ = false;
  int generation_ = 0;  // a sheet opened again drops the replies of the one before
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre

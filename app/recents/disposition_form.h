#pragma once
// The sheet in which an agent sets the disposition of a queue call of the history: the server's
// codes as chips (loaded each time the sheet opens; none and a message after a failed load), one
// chosen at a time, a note, and Save while a code is chosen. A refusal keeps the sheet, the code
// and the note, with the reason under the note.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace tarn::core {
class ApiClient;
}

namespace tarn::recents {

class DispositionForm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the calls list")
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  // [{code, label}]: the label, or the code when the label is empty.
  Q_PROPERTY(QVariantList codes READ codes NOTIFY changed)
  Q_PROPERTY(QString selected READ selected NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  // The text key under the note ("" for none).
  Q_PROPERTY(QString messageKey READ messageKey NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

 public:
  using ApiSource = std::function<std::shared_ptr<core::ApiClient>()>;
  explicit DispositionForm(ApiSource api, QObject* parent = nullptr);
  ~DispositionForm() override;

  // The sheet opens for this call of the history: the codes are read again.
  void begin(const QString& callId);

  bool loading() const { return loading_; }
  QVariantList codes() const { return codes_; }
  QString selected() const { return selected_; }
  QString note() const { return note_; }
  QString messageKey() const { return message_; }
  bool saving() const { return saving_; }
  bool canSave() const { return !selected_.isEmpty() && !saving_; }

  // Chooses the code, or clears it when it is the chosen one (not while saving).
  Q_INVOKABLE void toggle(const QString& code);
  Q_INVOKABLE void setNote(const QString& text);
  Q_INVOKABLE void save();

 signals:
  void changed();
  // The disposition is stored: the sheet closes and says so.
  void saved();

 private:
  QCoro::Task<void> load(int generation);
  QCoro::Task<void> send(QString callId, QString code, QString note, int generation);

  ApiSource api_;
  QString callId_;
  QVariantList codes_;
  QString selected_;
  QString note_;
  QString message_;
  bool loading_ = false;
  bool saving_ = false;
  int generation_ = 0;  // a sheet opened again drops the replies of the one before
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::recents

#pragma once
// The sheet that adds one caller to the user's own blocklist: filled in for the caller, sent only
// when the user saves. Checks show from the first save on and follow each change after that; a
// refusal keeps the sheet and its values, with the reason under the form.
// Threading: event loop only.

#include "app/recents/call_blocks.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tarn::core {
class ApiClient;
}

namespace tarn::recents {

class CallBlockForm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the calls list")
  Q_PROPERTY(bool anonymous READ anonymous NOTIFY changed)
  Q_PROPERTY(QString number READ number NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  Q_PROPERTY(QString action READ action NOTIFY changed)
  Q_PROPERTY(bool calls READ calls NOTIFY changed)
  Q_PROPERTY(bool sms READ sms NOTIFY changed)
  Q_PROPERTY(QString response READ response NOTIFY changed)
  Q_PROPERTY(bool showsResponses READ showsResponses NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)

 public:
  using ApiSource = std::function<std::shared_ptr<core::ApiClient>()>;
  explicit CallBlockForm(ApiSource api, QObject* parent = nullptr);
  ~CallBlockForm() override;

  // A new rule from this draft; whatever the form held before is dropped.
  void begin(const CallBlockDraft& draft);
  // The draft with the typed number and note, untrimmed.
  CallBlockDraft currentDraft() const;

  bool anonymous() const { return draft_.kind == types::BlockKind::anonymous; }
  QString number() const { return draft_.pattern; }
  QString note() const { return draft_.note; }
  QString action() const;
  bool calls() const { return draft_.calls; }
  bool sms() const { return draft_.sms; }
  QString response() const;
  bool showsResponses() const { return draft_.action == types::BlockAction::block && draft_.calls; }
  QString errorKey() const;
  bool saving() const { return saving_; }

  Q_INVOKABLE void setNumber(const QString& text);
  Q_INVOKABLE void setNote(const QString& text);
  Q_INVOKABLE void setAction(const QString& action);
  Q_INVOKABLE void setCalls(bool on);
  Q_INVOKABLE void setSms(bool on);
  Q_INVOKABLE void setResponse(const QString& response);
  Q_INVOKABLE void save();

 signals:
  void changed();
  // The rule is stored: the sheet closes and says so.
  void saved();

 private:
  QCoro::Task<void> send(CallBlockDraft draft);

  ApiSource api_;
  CallBlockDraft draft_;
  bool showErrors_ = false;
  bool saving_ = false;
  QString serverError_;
  int generation_ = 0;  // a sheet begun again drops the reply of the one before
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::recents

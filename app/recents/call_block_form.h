#pragma once
// The sheet that adds one rule to the user's own blocklist or changes one: filled in for the
// caller (or from the rule), sent only when the user saves. Checks show from the first save on
// and follow each change after that; a refusal keeps the sheet and its values, with the reason
// under the form. The "until" is picked in two steps, a day then a time of day; leaving either
// step keeps the until as it was.
// Threading: event loop only.

#include "app/core/history/call_blocks.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTime>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::recents {

class CallBlockForm : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the calls list and the blocklist page")
  Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
  Q_PROPERTY(bool anonymous READ anonymous NOTIFY changed)
  Q_PROPERTY(bool prefix READ prefix NOTIFY changed)
  Q_PROPERTY(QString number READ number NOTIFY changed)
  Q_PROPERTY(QString note READ note NOTIFY changed)
  Q_PROPERTY(QString action READ action NOTIFY changed)
  Q_PROPERTY(bool calls READ calls NOTIFY changed)
  Q_PROPERTY(bool sms READ sms NOTIFY changed)
  Q_PROPERTY(QString response READ response NOTIFY changed)
  Q_PROPERTY(bool showsResponses READ showsResponses NOTIFY changed)
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  // "" without an until, else its day and time of day in the locale's forms.
  Q_PROPERTY(QString untilText READ untilText NOTIFY changed)
  // "until" while the until picker shows, else "". Its days as "yyyy-MM-dd": the first and last
  // it offers and the one it starts at; the time of day it starts at.
  Q_PROPERTY(QString picking READ picking NOTIFY changed)
  Q_PROPERTY(QString pickFrom READ pickFrom NOTIFY changed)
  Q_PROPERTY(QString pickTo READ pickTo NOTIFY changed)
  Q_PROPERTY(QString pickStart READ pickStart NOTIFY changed)
  Q_PROPERTY(int pickHour READ pickHour NOTIFY changed)
  Q_PROPERTY(int pickMinute READ pickMinute NOTIFY changed)

 public:
  using ApiSource = std::function<std::shared_ptr<core::ApiClient>()>;
  explicit CallBlockForm(ApiSource api, QObject* parent = nullptr);
  ~CallBlockForm() override;

  // A new rule from this draft; whatever the form held before is dropped.
  void begin(const CallBlockDraft& draft);
  // A change of this stored rule.
  void edit(const CallBlock& existing);
  // The draft with the typed number and note, untrimmed.
  CallBlockDraft currentDraft() const;

  bool isNew() const { return !existing_; }
  bool anonymous() const { return draft_.kind == types::BlockKind::anonymous; }
  bool prefix() const { return draft_.kind == types::BlockKind::prefix; }
  QString number() const { return draft_.pattern; }
  QString note() const { return draft_.note; }
  QString action() const;
  bool calls() const { return draft_.calls; }
  bool sms() const { return draft_.sms; }
  QString response() const;
  bool showsResponses() const { return draft_.action == types::BlockAction::block && draft_.calls; }
  QString errorKey() const;
  bool saving() const { return saving_; }
  QString untilText() const;
  QString picking() const { return picking_; }
  QString pickFrom() const { return pickFrom_.toString(Qt::ISODate); }
  QString pickTo() const { return pickFrom_.addDays(kPickDays).toString(Qt::ISODate); }
  QString pickStart() const { return pickStart_.toString(Qt::ISODate); }
  int pickHour() const { return pickTime_.hour(); }
  int pickMinute() const { return pickTime_.minute(); }

  Q_INVOKABLE void setNumber(const QString& text);
  Q_INVOKABLE void setNote(const QString& text);
  Q_INVOKABLE void setAction(const QString& action);
  Q_INVOKABLE void setCalls(bool on);
  Q_INVOKABLE void setSms(bool on);
  Q_INVOKABLE void setResponse(const QString& response);
  Q_INVOKABLE void save();
  Q_INVOKABLE void clearUntil();
  // The until picker (a day on a month grid, then a time of day): pickUntil starts it at the
  // until (tomorrow without one, today for one already past), chooseUntil sets the until to that
  // local day and time; cancelPick leaves it unchanged.
  Q_INVOKABLE void pickUntil();
  Q_INVOKABLE void chooseUntil(const QString& day, int hour, int minute);
  Q_INVOKABLE void cancelPick();

 signals:
  void changed();
  // The rule is stored: the sheet closes and says so (isNew: it was added, else changed).
  void saved(bool isNew);

 private:
  QCoro::Task<void> send(CallBlockDraft draft);

  ApiSource api_;
  CallBlockDraft draft_;
  std::optional<CallBlock> existing_;
  static constexpr int kPickDays = 3650;  // the picker offers today and ten years on
  QString picking_;
  QDate pickFrom_;
  QDate pickStart_;
  QTime pickTime_{0, 0};
  bool showErrors_ = false;
  bool saving_ = false;
  QString serverError_;
  int generation_ = 0;  // a sheet begun again drops the reply of the one before
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::recents

#pragma once
// PreviewDialCardState: the lead a preview campaign holds for the agent, inside the agent panel.
// Next (from the empty state), Dial (the server places the call; the card turns into the
// outcome form), Skip, Never and Save of the outcome. Every failure shows one error line and
// keeps the lead; the next action clears it. A lead answered from the offline cache is marked as
// not live. Lead data and names are plain text, at most 12 lines of data.
// Threading: event loop only.

#include "app/contactcentre/agent/agent_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::contactcentre {

class PreviewDialCardState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString noticeKey READ noticeKey NOTIFY changed)
  Q_PROPERTY(bool hasLead READ hasLead NOTIFY changed)
  // "preview" shows Dial, Skip and Never; any other state the outcome form.
  Q_PROPERTY(bool deciding READ deciding NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString number READ number NOTIFY changed)
  Q_PROPERTY(QVariantMap campaignArgs READ campaignArgs NOTIFY changed)
  Q_PROPERTY(QObject* dataLines READ dataLinesObject CONSTANT)
  Q_PROPERTY(QStringList outcomes READ outcomes CONSTANT)
  Q_PROPERTY(QString outcome READ outcome NOTIFY changed)

 public:
  explicit PreviewDialCardState(QObject* parent = nullptr);
  ~PreviewDialCardState() override;

  bool loaded() const { return loaded_; }
  bool failed() const { return failed_; }
  bool offline() const { return offline_; }
  bool busy() const { return busy_; }
  QString noticeKey() const { return notice_; }
  bool hasLead() const { return lead_.has_value(); }
  bool deciding() const { return lead_ && lead_->state == u"preview"; }
  QString name() const;
  QString number() const;
  QVariantMap campaignArgs() const;
  QObject* dataLinesObject() { return lines_.get(); }
  QStringList outcomes() const { return previewOutcomes(); }
  QString outcome() const { return outcome_; }
  const std::optional<PreviewLead>& lead() const { return lead_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void next();
  Q_INVOKABLE void dial();
  Q_INVOKABLE void skip() { skipOrRemove(false); }
  Q_INVOKABLE void never() { skipOrRemove(true); }
  Q_INVOKABLE void setOutcome(const QString& outcome);
  // The outcome with the typed code and note (trimmed; none when empty).
  Q_INVOKABLE void save(const QString& code, const QString& note);

 signals:
  void changed();
  // The outcome was saved: the form's fields empty themselves.
  void saved();

 private:
  using Action = std::function<QCoro::Task<void>()>;
  void runAction(QString successKey, Action action);
  QCoro::Task<void> running(QString successKey, Action action);
  QCoro::Task<void> load();
  void skipOrRemove(bool cancel);
  void setLead(std::optional<PreviewLead> lead);

  std::optional<PreviewLead> lead_;
  bool loaded_ = false;
  bool failed_ = false;
  bool offline_ = false;
  bool busy_ = false;
  bool started_ = false;
  QString notice_;
  QString outcome_ = QStringLiteral("human");
  std::unique_ptr<platform::KeyedListModel<LeadDataLine>> lines_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre

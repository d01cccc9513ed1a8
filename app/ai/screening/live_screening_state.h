#pragma once
// The live screening page's state for QML (route "/assistant/live/:id"): one screening of the
// session store by its lower-case id, and its commands through ScreeningSessions::sendCommand.
// The page shows "connecting" for its first 8 s while the store has no such screening, then
// "gone"; a screening in the store shows "live". One command at a time (its busy label); the
// outcome is told as a toast key after "app.screening.", never for a page that closed while the
// command was out.
// Threading: event loop only.

#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

namespace tarn::ai {

// One turn of the screening's live transcript, by its place in it (a turn keeps its place while
// its words come in).
struct ScreeningTurnRow {
  int turn = 0;
  QString speaker;
  QString whoKey;
  QString words;
  bool partial = false;
  bool operator==(const ScreeningTurnRow&) const = default;
};

class LiveScreeningState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString sessionId READ sessionId WRITE setSessionId NOTIFY changed)
  // The id is a UUID; any other id shows the not-found state and reads and sends nothing.
  Q_PROPERTY(bool validId READ validId NOTIFY changed)
  Q_PROPERTY(bool known READ known NOTIFY changed)
  Q_PROPERTY(bool connecting READ connecting NOTIFY changed)
  // "notfound", "connecting", "live" or "gone".
  Q_PROPERTY(QString body READ body NOTIFY changed)
  Q_PROPERTY(QString who READ who NOTIFY changed)
  Q_PROPERTY(QString company READ company NOTIFY changed)
  // [{key, tone}]: keys after "app.screening."
  Q_PROPERTY(QVariantList badges READ badges NOTIFY changed)
  // The intent's text key ("app.assistant.intent_…"), empty without a label.
  Q_PROPERTY(QString intentKey READ intentKey NOTIFY changed)
  // The key after "app.screening." and whether the phase shows progress.
  Q_PROPERTY(QString statusKey READ statusKey NOTIFY changed)
  Q_PROPERTY(bool progress READ progress NOTIFY changed)
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  Q_PROPERTY(bool gap READ gap NOTIFY changed)
  // Roles turn, speaker, whoKey, words, partial: a turn's new words change its row only.
  Q_PROPERTY(QAbstractListModel* turns READ turnsModel CONSTANT)
  Q_PROPERTY(int turnCount READ turnCount NOTIFY changed)
  Q_PROPERTY(bool asking READ asking NOTIFY changed)
  Q_PROPERTY(QString question READ question NOTIFY changed)
  Q_PROPERTY(QStringList options READ options NOTIFY changed)
  Q_PROPERTY(bool ended READ ended NOTIFY changed)
  // The outcome's key after "app.screening." ("out_…"), once ended.
  Q_PROPERTY(QString outcomeKey READ outcomeKey NOTIFY changed)
  Q_PROPERTY(QString detailsRoute READ detailsRoute NOTIFY changed)
  Q_PROPERTY(bool canDecide READ canDecide NOTIFY changed)
  Q_PROPERTY(bool canSay READ canSay NOTIFY changed)
  Q_PROPERTY(bool decide READ decide NOTIFY changed)
  Q_PROPERTY(bool say READ sayEnabled NOTIFY changed)
  Q_PROPERTY(QString busy READ busy NOTIFY changed)
 public:
  static constexpr platform::Millis kConnecting{8000};

  explicit LiveScreeningState(QObject* parent = nullptr);
  ~LiveScreeningState() override;
  QString sessionId() const { return id_; }
  void setSessionId(const QString& id);
  bool validId() const;
  bool known() const;
  bool connecting() const { return connecting_; }
  QString body() const;
  QString who() const;
  QString company() const;
  QVariantList badges() const;
  QString intentKey() const;
  QString statusKey() const;
  bool progress() const;
  QString summary() const;
  bool gap() const;
  const QList<ScreeningTurnRow>& turns() const { return turns_.items(); }
  QAbstractListModel* turnsModel() { return &turns_; }
  int turnCount() const;
  bool asking() const;
  QString question() const;
  QStringList options() const;
  bool ended() const;
  QString outcomeKey() const;
  QString detailsRoute() const;
  bool canDecide() const;
  bool canSay() const;
  bool decide() const { return canDecide() && busy_.isEmpty(); }
  bool sayEnabled() const { return canSay() && busy_.isEmpty(); }
  QString busy() const { return busy_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void take();
  // how: "voicemail", "block" or "polite".
  Q_INVOKABLE void reject(const QString& how);
  Q_INVOKABLE void forward(const QString& extension);
  Q_INVOKABLE void answer(const QString& option);
  // The reply or ask sheet's result; a blank text sends nothing.
  Q_INVOKABLE void sayReply(bool ask, bool natural, const QString& text);

 signals:
  void changed();
  void notice(const QString& key);

 private:
  struct Command {
    QString label;
    QString cmd;
    QString how;
    QString extension;
    QString questionId;
    QString answerId;
    QString mode;
    QString text;
  };
  QCoro::Task<void> send(Command c);
  QString id_;
  QString busy_;
  bool started_ = false;
  bool connecting_ = true;
  platform::Timer connectingTimer_;
  std::shared_ptr<bool> shown_ = std::make_shared<bool>(true);
  platform::Subscription sub_;
  platform::KeyedListModel<ScreeningTurnRow, int> turns_;
};

// A colleague the forward picker offers, by extension.
struct ForwardColleagueRow {
  QString name;
  QString extension;
  bool operator==(const ForwardColleagueRow&) const = default;
};

// The forward picker's state: the colleagues (the directory's, with an extension) matching the
// query, one row an extension; a narrower query removes rows and keeps the others.
class ForwardColleagueState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  // Roles colleagueName, extension.
  Q_PROPERTY(QAbstractListModel* matches READ matchesModel CONSTANT)
 public:
  explicit ForwardColleagueState(QObject* parent = nullptr);
  ~ForwardColleagueState() override;
  QString query() const { return query_; }
  void setQuery(const QString& q);
  const QList<ForwardColleagueRow>& matches() const { return matches_.items(); }
  QAbstractListModel* matchesModel() { return &matches_; }
  Q_INVOKABLE void start();

 signals:
  void changed();

 private:
  QCoro::Task<void> load();
  QString query_;
  struct Entry {
    QString name;
    QString extension;
  };
  QList<Entry> all_;
  bool started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  platform::KeyedListModel<ForwardColleagueRow> matches_;
};

}  // namespace tarn::ai

#pragma once
// The screened-call screens: the history ("/assistant/screened", optional ?new=1) as pages of
// rows with the only-new filter and read-all, and one screened call ("/assistant/screened/:id",
// optional ?wrong=1) with its transcript, the user's verdict, the rule the server suggests from
// it, call back and block. Ids that are not screening ids read nothing. Every decision is here;
// the QML files only bind and call. Threading: event loop only.

#include "app/ai/assistant/screened_records.h"
#include "app/core/http/paged_list.h"
#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::ai {

// A row's texts: the title, the subtitle parts, the day, the icon and what a screen reader says.
struct ScreenedCallRowText {
  QString title;
  QStringList subtitleParts;
  QString day;
  QString icon;
  QString accessible;
};
ScreenedCallRowText screenedCallRowText(const ScreenedCall& call, const QDateTime& now);
// The time of day for today, the weekday up to six days back, else month and day (and the year
// when it is not this year).
QString relativeDay(const QDateTime& moment, const QDateTime& now);

class ScreenedCallsModel final : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { IdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, DayRole, IconRole, UnreadRole, AccessibleRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  // Appended rows are inserted, a list that starts otherwise is reset.
  void show(const QList<ScreenedCall>& rows);

 private:
  QList<ScreenedCall> rows_;
};

class ScreenedCallsState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)
  Q_PROPERTY(bool onlyNew READ onlyNew NOTIFY changed)
  // "failed" (the first page failed), "loading", "list".
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  // The ApiFailure's flags for the error view.
  Q_PROPERTY(QVariantMap failure READ failure NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
 public:
  explicit ScreenedCallsState(QObject* parent = nullptr);
  ~ScreenedCallsState() override;
  QAbstractListModel* rows() { return &model_; }
  bool onlyNew() const { return onlyNew_; }
  QString phase() const;
  QVariantMap failure() const;
  bool empty() const { return !list_ || list_->items().isEmpty(); }
  bool hasMore() const { return list_ && list_->nextCursor().has_value(); }
  bool loadingMore() const { return list_ && list_->loading() && list_->loaded(); }

  // The route's query: "1" opens with the only-new filter on.
  Q_INVOKABLE void start(const QString& newParam);
  Q_INVOKABLE void setOnlyNew(bool on);
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void loadMore();
  Q_INVOKABLE void readAll();
  // The route of the row's detail ("" for an id that cannot be one).
  Q_INVOKABLE QString routeOf(const QString& id) const;

 signals:
  void changed();
  void refreshed();
  void notice(const QString& key);

 private:
  QCoro::Task<void> readAllTask();
  std::shared_ptr<core::PagedList<ScreenedCall>> list_;
  ScreenedCallsModel model_;
  bool onlyNew_ = false;
  platform::Subscription revision_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One turn of a screened call's transcript, by its place in it.
struct ScreenedTurnRow {
  int turn = 0;
  QString speaker;
  QString label;  // who said it and when
  QString words;
  bool operator==(const ScreenedTurnRow&) const = default;
};

class ScreenedCallState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // "notFound" (no screening id), "loading", "failed", "ready".
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(QString who READ who NOTIFY changed)
  // The number's display form when it differs from the name, else "".
  Q_PROPERTY(QString number READ number NOTIFY changed)
  Q_PROPERTY(QString when READ when NOTIFY changed)
  Q_PROPERTY(QString intentLabel READ intentLabel NOTIFY changed)
  Q_PROPERTY(QString outcomeLabel READ outcomeLabel NOTIFY changed)
  Q_PROPERTY(QString outcomeIcon READ outcomeIconName NOTIFY changed)
  Q_PROPERTY(bool tricked READ tricked NOTIFY changed)
  // As received; "" when it is only white space.
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  Q_PROPERTY(bool canCall READ canCall NOTIFY changed)
  // "correct", "wrong" or "".
  Q_PROPERTY(QString feedback READ feedback NOTIFY changed)
  Q_PROPERTY(QString verdictText READ verdictText NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString suggestionText READ suggestionText NOTIFY changed)
  Q_PROPERTY(bool ruleAdded READ ruleAdded NOTIFY changed)
  // In spoken order (roles turn, speaker, label, words); kept while the page's other state changes.
  Q_PROPERTY(QAbstractListModel* transcript READ transcriptModel CONSTANT)
  // [{action, label}] of the should-have sheet.
  Q_PROPERTY(QVariantList shouldHave READ shouldHave CONSTANT)
 public:
  explicit ScreenedCallState(QObject* parent = nullptr);
  ~ScreenedCallState() override;
  QString phase() const;
  QString who() const;
  QString number() const;
  QString when() const;
  QString intentLabel() const;
  QString outcomeLabel() const;
  QString outcomeIconName() const;
  bool tricked() const { return detail_ && detail_->flaggedInjection; }
  QString summary() const;
  bool canCall() const { return detail_ && !detail_->session.peer.isEmpty(); }
  QString feedback() const;
  QString verdictText() const;
  bool busy() const { return busy_; }
  QString suggestionText() const;
  bool ruleAdded() const { return ruleAdded_; }
  const QList<ScreenedTurnRow>& transcript() const { return transcript_.items(); }
  QAbstractListModel* transcriptModel() { return &transcript_; }
  QVariantList shouldHave() const;

  // The route's id and its "wrong" query value.
  Q_INVOKABLE void start(const QString& id, const QString& wrongParam);
  Q_INVOKABLE void retry();
  Q_INVOKABLE void sendCorrect();
  // The should-have sheet's choice: an action, or "" for skip (verdict "wrong" either way).
  Q_INVOKABLE void sendWrong(const QString& action);
  Q_INVOKABLE void addSuggestedRule();
  Q_INVOKABLE void callBack();
  Q_INVOKABLE void block();

 signals:
  void changed();
  void notice(const QString& key);
  // The route asked for the should-have sheet (once, after the first load).
  void shouldHaveRequested();

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> markRead(QString id);
  QCoro::Task<void> sendVerdict(QString verdict, std::optional<QString> shouldHave);
  QCoro::Task<void> addRuleTask(AssistantRule rule);
  QCoro::Task<void> blockTask(QString peer);
  QString id_;
  bool valid_ = false;
  bool wrong_ = false;
  bool wrongPromptShown_ = false;
  std::optional<ScreeningDetail> detail_;
  platform::KeyedListModel<ScreenedTurnRow, int> transcript_;
  bool failed_ = false;
  bool busy_ = false;
  std::optional<AssistantRule> suggestion_;
  bool ruleAdded_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::ai

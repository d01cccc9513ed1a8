#pragma once
// The person page's parts: how many columns the round actions take (actionGridColumns: up to
// four, each at least 76 px times the text scale or as wide as the longest word, spread evenly
// over the rows), and TeamMemberState, the colleague's page opened from a direct room's title:
// the person from the company directory, their numbers, and the call and message actions.
// Threading: event loop only. Work still running when the page goes changes nothing.

#include "app/core/directory/directory_records.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::chat {

int actionGridColumns(int count, double width, double textScale, double widestWord);

class ProfileGrid : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  Q_INVOKABLE int columns(int count, double width, double textScale, double widestWord) const {
    return actionGridColumns(count, width, textScale, widestWord);
  }
};

// One of a colleague's numbers, by kind ("extension", "mobile").
struct TeamNumberRow {
  QString kind;
  QString number;
  QString labelKey;
  QString numberKey;  // the row's object name
  QString callKey;    // its call button's
  bool operator==(const TeamNumberRow&) const = default;
};

class TeamMemberState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString userId READ userId WRITE setUserId NOTIFY changed)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool found READ found NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  // Roles number, labelKey, numberKey, callKey; a change of the person changes only the rows
  // that differ.
  Q_PROPERTY(QAbstractListModel* numbers READ numbersModel CONSTANT)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  explicit TeamMemberState(QObject* parent = nullptr);
  ~TeamMemberState() override;

  QString userId() const { return userId_; }
  void setUserId(const QString& id);
  bool loaded() const { return loaded_; }
  bool found() const { return person_.has_value(); }
  QString name() const { return person_ ? person_->name : QString(); }
  QString subtitle() const;
  const QList<TeamNumberRow>& numbers() const { return numbers_.items(); }
  QAbstractListModel* numbersModel() { return &numbers_; }
  bool busy() const { return busy_; }

  // The person's extension (video: a video call).
  Q_INVOKABLE void call(bool video);
  Q_INVOKABLE void dial(const QString& number);
  // The direct room with the person, made when there is none yet (openRequested).
  Q_INVOKABLE void message();

 signals:
  void changed();
  void openRequested(const QString& location);
  void toastRequested(const QString& key);

 private:
  QCoro::Task<void> runDial(QString number, bool video);
  QCoro::Task<void> runMessage(QString userId);

  platform::Lifetime lifetime_;
  QString userId_;
  bool loaded_ = false;
  bool watching_ = false;
  bool busy_ = false;
  std::optional<contacts::DirectoryEntry> person_;
  platform::KeyedListModel<TeamNumberRow> numbers_;
};

}  // namespace tarn::chat

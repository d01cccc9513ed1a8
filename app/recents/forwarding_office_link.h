#pragma once
// ForwardingOfficeLink: the office-hours link on its own page (state.office in QML, with the
// page's withOfficeLink): the schedules offered, which status each office state puts in force,
// and saving or removing the link with its notice.
// Threading: event loop only.

#include "app/contacts/public/forwarding_editor.h"
#include "app/recents/forwarding_choice.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <exception>
#include <memory>
#include <optional>

namespace tarn::recents {

class ForwardingEditorScreenState;

class ForwardingOfficeLink : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the forwarding page's state")
  // The schedules offered and the statuses, each after an entry with the id "" for none (roles
  // choiceId, choiceName).
  Q_PROPERTY(QObject* schedules READ schedulesObject CONSTANT)
  Q_PROPERTY(QObject* statusChoices READ statusChoicesObject CONSTANT)
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(QString scheduleId READ scheduleId NOTIFY changed)
  Q_PROPERTY(QStringList officeStates READ officeStates CONSTANT)
  Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(bool linked READ linked NOTIFY changed)
  // The page's notice: a text key ("" for none), and whether it tells of success.
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool messageOk READ messageOk NOTIFY changed)

 public:
  explicit ForwardingOfficeLink(ForwardingEditorScreenState& page);
  ~ForwardingOfficeLink() override;

  QObject* schedulesObject() { return schedules_.get(); }
  platform::KeyedListModel<ForwardChoice>& schedules() { return *schedules_; }
  QObject* statusChoicesObject() { return statusChoices_.get(); }
  platform::KeyedListModel<ForwardChoice>& statusChoices() { return *statusChoices_; }
  bool enabled() const { return editor_ && editor_->enabled; }
  QString scheduleId() const { return editor_ ? editor_->scheduleId.value_or(QString()) : QString(); }
  QStringList officeStates() const { return kOfficeStates; }
  bool dirty() const { return editor_ && start_ && !(*editor_ == *start_); }
  bool saving() const { return saving_; }
  bool linked() const { return link_ && link_->schedule.has_value(); }
  QString message() const { return message_; }
  bool messageOk() const { return messageOk_; }

  Q_INVOKABLE void setEnabled(bool value);
  Q_INVOKABLE void setSchedule(const QString& id);  // "" for none
  Q_INVOKABLE QString officeStatus(const QString& officeState) const;
  Q_INVOKABLE void setOfficeStatus(const QString& officeState, const QString& statusId);  // "" for none
  Q_INVOKABLE void save();
  Q_INVOKABLE void remove();

  // Whether the link was read; the page's load hands it over with the statuses it may choose.
  bool loaded() const { return editor_.has_value(); }
  void took(OfficeStatusLink link, const QList<contacts::StatusDefinition>& statuses);
  // The lists from the link and the statuses, before the views hear of a change.
  void showLists(const QList<ForwardChoice>& statuses);
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  QCoro::Task<void> saveNow();
  QCoro::Task<void> removeNow();
  void done(std::exception_ptr error);
  void tookInForce(OfficeStatusLink link);

  ForwardingEditorScreenState& page_;
  std::unique_ptr<platform::KeyedListModel<ForwardChoice>> statusChoices_, schedules_;
  std::optional<OfficeStatusLink> link_;
  std::optional<OfficeHoursLinkEditor> editor_, start_;
  bool saving_ = false;
  QString message_;
  bool messageOk_ = false;
};

}  // namespace tarn::recents

#pragma once
// The state behind one status strip (config: {place: the home tab it sits on}): the item shown
// there, recomputed whenever the network state, the phone, the office status or the update
// check changes. Texts are looked up by the view, so a language change needs nothing here.

#include "app/platform/screens/screen_state.h"
#include "app/status/status_strip.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

namespace tarn::core {
class NetStateController;
}

namespace tarn::status {

class StatusStripState : public platform::ScreenState {
  Q_OBJECT
  Q_PROPERTY(QString itemId READ itemId NOTIFY itemChanged)
  Q_PROPERTY(QString severity READ severity NOTIFY itemChanged)
  Q_PROPERTY(QStringList titleKeys READ titleKeys NOTIFY itemChanged)
  Q_PROPERTY(QString titleVersion READ titleVersion NOTIFY itemChanged)
  Q_PROPERTY(QString actionKey READ actionKey NOTIFY itemChanged)
  Q_PROPERTY(QString detailKey READ detailKey NOTIFY itemChanged)
  Q_PROPERTY(QString tapRoute READ tapRoute NOTIFY itemChanged)
  // The offered update, for the sheet the update item opens.
  Q_PROPERTY(QString updateVersion READ updateVersion NOTIFY itemChanged)
  Q_PROPERTY(QString updateNotes READ updateNotes NOTIFY itemChanged)
  Q_PROPERTY(QString updateLink READ updateLink NOTIFY itemChanged)

 public:
  explicit StatusStripState(QPointer<core::NetStateController> net, QObject* parent = nullptr);
  ~StatusStripState() override;

  QString itemId() const { return item_ ? item_->id : QString(); }
  QString severity() const;
  QStringList titleKeys() const { return item_ ? item_->titleKeys : QStringList(); }
  QString titleVersion() const { return item_ ? item_->titleVersion : QString(); }
  QString actionKey() const { return item_ ? item_->actionKey : QString(); }
  QString detailKey() const { return item_ ? item_->detailKey : QString(); }
  QString tapRoute() const { return item_ ? item_->tapRoute : QString(); }
  QString updateVersion() const;
  QString updateNotes() const;
  QString updateLink() const;

  const StatusStripInputs& inputs() const { return in_; }

 signals:
  void itemChanged();

 protected:
  void onStart() override;
  void onChange(const QVariantMap& previous) override;

 private:
  void refresh();

  QPointer<core::NetStateController> net_;
  StatusStripInputs in_;
  std::optional<StatusStripItem> item_;
};

}  // namespace tarn::status

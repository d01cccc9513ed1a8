#pragma once
// ForwardingPreviewState: the call-flow explanation panel as a QML object. It holds the three
// assumptions the user picks (caller external or internal, phones offline, already on a call),
// which live only as long as the panel, and shows the server's explanation for them and the
// status being edited: loading, failed, or its sections. Changing an assumption asks again; the
// earlier explanation is dropped.
// Threading: event loop only.

#include "app/callscreen/forwarding_preview.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <QtQml/qqmlregistration.h>

namespace tarn::call::ui {

class ForwardingPreviewState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString statusId READ statusId WRITE setStatusId NOTIFY inputChanged)
  Q_PROPERTY(QString caller READ caller NOTIFY inputChanged)
  Q_PROPERTY(bool offline READ offline NOTIFY inputChanged)
  Q_PROPERTY(bool inCall READ inCall NOTIFY inputChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
  Q_PROPERTY(int requests READ requests NOTIFY changed)

 public:
  explicit ForwardingPreviewState(QObject* parent = nullptr);

  QString statusId() const { return key_.statusId.value_or(QString()); }
  // An empty id stands for none (the status in use).
  void setStatusId(const QString& id);
  QString caller() const { return types::toWire(key_.caller); }
  bool offline() const { return !key_.registered; }
  bool inCall() const { return key_.inCall; }
  bool loading() const { return loading_; }
  bool failed() const { return failed_; }
  QVariantList sections() const { return sections_; }
  // How many explanations this panel asked for (a new one on each change of assumptions).
  int requests() const { return requests_; }
  const ForwardingPreviewKey& key() const { return key_; }

  // "external" or "internal"; anything else is ignored.
  // Asks for the first explanation (the view calls it once it is complete).
  Q_INVOKABLE void start();
  Q_INVOKABLE void setCaller(const QString& wire);
  Q_INVOKABLE void setOffline(bool offline);
  Q_INVOKABLE void setInCall(bool inCall);
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& args = {}) const;

 signals:
  void inputChanged();
  void changed();

 private:
  void ask(ForwardingPreviewKey key);
  void show(const platform::AsyncValue<ForwardingPreview>& v);

  ForwardingPreviewKey key_;
  bool started_ = false;
  platform::Subscription subscription_;
  bool loading_ = true;
  bool failed_ = false;
  QVariantList sections_;
  int requests_ = 0;
};

}  // namespace tarn::call::ui

#pragma once
// The action sheet every screen may open: a title and message (both optional), one row per
// entry, and the chosen entry's value back, or none when the sheet was dismissed. This desktop
// shows it as the app's own bottom sheet (AdaptiveSheetHost.qml under the root chain), with no
// cancel row: Esc or a tap beside the sheet dismisses it. One sheet is open at a time; a new
// request dismisses the one open.
// Threading: event loop only. Reached from QML as ShellServices.sheets.

#include "app/platform/async/promise.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtQml/QJSValue>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarn::shell {

struct AdaptiveSheetItem {
  QVariant value;
  QString label;
  int icon = 0;  // a TarnIcons code, 0 for none
  bool destructive = false;
  QString key;
};

struct AdaptiveSheetRequest {
  QString title;
  QString message;
  QList<AdaptiveSheetItem> items;
  QString cancelLabel;  // kept for forms with a cancel button; this desktop's has none

  // From QML: {title, message, cancelLabel, items: [{value, label, icon, destructive, key}]}.
  static AdaptiveSheetRequest fromVariant(const QVariantMap& map);
};

class AdaptiveSheets : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool open READ isOpen NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  // [{label, icon, destructive, key}] of the open sheet, in the caller's order.
  Q_PROPERTY(QVariantList items READ items NOTIFY changed)

 public:
  explicit AdaptiveSheets(QObject* parent = nullptr);
  ~AdaptiveSheets() override;

  bool isOpen() const { return current_.has_value(); }
  QString title() const { return current_ ? current_->title : QString(); }
  QString message() const { return current_ ? current_->message : QString(); }
  QVariantList items() const;

  // The chosen entry's value, none when dismissed (or replaced by a newer sheet). The caller
  // resumes after the choosing click or key has been handled.
  QCoro::Task<std::optional<QVariant>> show(AdaptiveSheetRequest request);
  // From QML: `done` gets the chosen value, or undefined.
  Q_INVOKABLE void showAdaptiveSheet(const QVariantMap& request, const QJSValue& done);
  // From the sheet's view.
  Q_INVOKABLE void choose(int index);
  Q_INVOKABLE void dismiss();

 signals:
  void changed();

 private:
  void finish(std::optional<QVariant> value);

  std::optional<AdaptiveSheetRequest> current_;
  std::optional<platform::Promise<std::optional<QVariant>>> pending_;
  bool closing_ = false;
};

}  // namespace tarn::shell

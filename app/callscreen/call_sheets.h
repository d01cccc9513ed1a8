#pragma once
// CallSheets: the call screen's in-call sheets (screen.sheets in QML): which one is open and for
// which call, the transfer field, the keypad's sent digits, the add-call picks and tabs, the
// sheet's rows and the move sheet. A sheet of a call that is gone, or no longer connected where
// that matters, closes when the screen refreshes.
// Threading: event loop only.

#include "app/callscreen/add_call_contacts.h"
#include "app/callscreen/add_call_picks.h"
#include "app/callscreen/call_ui_row.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>

namespace tarn::call::ui {

class CallScreenState;

class CallSheets : public QObject {
  Q_OBJECT
  // The open sheet: "", "transfer", "keypad", "more", "audio", "park", "unpark", "move", "add",
  // "addKeypad".
  Q_PROPERTY(QString sheet READ sheet NOTIFY changed)
  Q_PROPERTY(QString transferTarget READ transferTarget NOTIFY changed)
  Q_PROPERTY(bool blindAvailable READ blindAvailable NOTIFY changed)
  Q_PROPERTY(bool transferUnavailable READ transferUnavailable NOTIFY changed)
  Q_PROPERTY(QString sentDigits READ sentDigits NOTIFY changed)
  Q_PROPERTY(QString addQuery READ addQuery NOTIFY changed)
  Q_PROPERTY(int addSelected READ addSelected NOTIFY changed)
  // The add sheet's tab: "colleagues" or "contacts".
  Q_PROPERTY(QString addTab READ addTab NOTIFY changed)
  // The tab's list is still loading (the empty text says so).
  Q_PROPERTY(bool addLoading READ addLoading NOTIFY changed)
  // Adding dials: only while the line is ready.
  Q_PROPERTY(bool lineReady READ lineReady NOTIFY changed)
  // Whether the orbits in use are known (the unpark sheet then offers only those).
  Q_PROPERTY(bool orbitsKnown READ orbitsKnown NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  // The add sheet's live calls (two or more active or held), each with its end button.
  Q_PROPERTY(QObject* addOnCall READ addOnCallObject CONSTANT)
  // The move sheet's state while the "move" sheet is open.
  Q_PROPERTY(QObject* moveSheet READ moveSheet NOTIFY changed)

 public:
  explicit CallSheets(CallScreenState& screen);
  ~CallSheets() override;

  QString sheet() const { return sheet_; }
  QString transferTarget() const { return transferTarget_; }
  bool blindAvailable() const;
  bool transferUnavailable() const;
  QString sentDigits() const { return sentDigits_; }
  QString addQuery() const { return addQuery_; }
  int addSelected() const { return static_cast<int>(addSelection_.size()); }
  QString addTab() const { return addTab_; }
  bool addLoading() const;
  bool lineReady() const;
  bool orbitsKnown() const;
  QObject* rowsObject() const { return rows_.get(); }
  QObject* addOnCallObject() const { return addOnCall_.get(); }
  QObject* moveSheet() const { return moveSheet_.get(); }

  Q_INVOKABLE void openSheet(const QString& name);
  Q_INVOKABLE void closeSheet();
  Q_INVOKABLE QString setTransferTarget(const QString& text);
  Q_INVOKABLE void transferBlind();
  Q_INVOKABLE void sendKey(const QString& key, bool longPress = false);
  Q_INVOKABLE void chooseRow(const QString& key);
  Q_INVOKABLE void setAddQuery(const QString& text);
  Q_INVOKABLE void setAddTab(const QString& tab);
  Q_INVOKABLE void addSelectedCalls();
  // The add sheet's end button of a live call.
  Q_INVOKABLE void endAddSheetCall(const QString& callId);
  // The keypad's key size and gaps for this width (<= 0: unbounded) and window height.
  Q_INVOKABLE QVariantMap keypadSizes(double width, double windowHeight) const;

  // The calls changed: a sheet whose call is gone closes; the rows follow.
  void followCalls();
  // The colleagues or the user's own id changed (the add sheet lists them).
  void colleaguesChanged();
  // The screen ended: the contact searches stop.
  void drop() { contactSearches_.clear(); }

 signals:
  void changed();

 private:
  void rebuild();
  void runFeature(QCoro::Task<void> task);
  // The contacts tab's search for the debounced query (one per query while the sheet is open).
  void searchContacts();
  void dropContactSearches();

  CallScreenState& screen_;
  QString sheet_;
  QString sheetCallId_;
  QString transferTarget_;
  QString sentDigits_;
  QString addQuery_;
  QList<QPair<QString, QString>> addSelection_;  // number -> label, in ticking order
  QString addTab_ = QStringLiteral("colleagues");
  QString addDebounced_;
  std::map<QString, platform::Subscription> contactSearches_;
  QHash<QString, QList<AddContact>> contactResults_;  // by query, once read
  QHash<QString, AddPick> shownPicks_;                // by number
  std::unique_ptr<platform::KeyedListModel<CallUiRow>> rows_;
  std::unique_ptr<platform::KeyedListModel<CallUiRow>> addOnCall_;
  std::unique_ptr<QObject> moveSheet_;
};

}  // namespace tarn::call::ui

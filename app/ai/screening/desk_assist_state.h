#pragma once
// The desk-assistant toast's state for QML (DeskAssistToast.qml, over the window's content on
// the desktop): what the newest screening shows (caller, phase, insight, the last five turns,
// the partial words, the question and its options, the outcome, the ack and error lines), the
// toast's own input (none, ask, reply, forward) with its text and error flag, and the actions,
// which go through the desk assistant's controller. Texts are keys after "app.deskassist."
// unless a property says otherwise; the view looks them up.
// Threading: event loop only.

#include "app/platform/async/subscription.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <QCoro/QCoroTask>

namespace tarn::ai {

// One of the toast's newest turns, by the screening and the turn's place in its transcript
// (an older turn leaving the five keeps the other lines).
struct DeskAssistLineRow {
  QString key;
  QString whoKey;
  QString words;
  bool operator==(const DeskAssistLineRow&) const = default;
};

class DeskAssistToastState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(bool ended READ ended NOTIFY changed)
  // The caller as the title names it; "" for an unknown caller (the view shows "unknown_caller").
  Q_PROPERTY(QString who READ who NOTIFY changed)
  Q_PROPERTY(QString stateKey READ stateKey NOTIFY changed)
  Q_PROPERTY(bool urgent READ urgent NOTIFY changed)
  Q_PROPERTY(QString intent READ intent NOTIFY changed)
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  // The newest five turns, roles whoKey ("who_…") and lineText.
  Q_PROPERTY(QAbstractListModel* lines READ linesModel CONSTANT)
  Q_PROPERTY(QString partial READ partial NOTIFY changed)
  Q_PROPERTY(bool asking READ asking NOTIFY changed)
  Q_PROPERTY(QString question READ question NOTIFY changed)
  Q_PROPERTY(QStringList options READ options NOTIFY changed)
  Q_PROPERTY(QString outcomeKey READ outcomeKey NOTIFY changed)
  Q_PROPERTY(QString ackKey READ ackKey NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // "none", "ask", "reply", "forward".
  Q_PROPERTY(QString input READ input NOTIFY changed)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
  Q_PROPERTY(QStringList chips READ chips NOTIFY changed)
  Q_PROPERTY(int maxLength READ maxLength NOTIFY changed)
  // "" or the key of the field's error ("err_extension", "err_say").
  Q_PROPERTY(QString fieldError READ fieldError NOTIFY changed)
 public:
  explicit DeskAssistToastState(QObject* parent = nullptr);
  bool shown() const;
  bool ended() const;
  QString who() const;
  QString stateKey() const;
  bool urgent() const;
  QString intent() const;
  QString summary() const;
  const QList<DeskAssistLineRow>& lines() const { return lines_.items(); }
  QAbstractListModel* linesModel() { return &lines_; }
  QString partial() const;
  bool asking() const;
  QString question() const;
  QStringList options() const;
  QString outcomeKey() const;
  QString ackKey() const;
  bool failed() const;
  bool busy() const;
  QString input() const { return input_; }
  QString text() const { return text_; }
  void setText(const QString& text);
  QStringList chips() const;
  int maxLength() const { return input_ == u"forward" ? 17 : 160; }
  QString fieldError() const;

  Q_INVOKABLE void start();
  Q_INVOKABLE void take();
  Q_INVOKABLE void voicemail();
  Q_INVOKABLE void block();
  Q_INVOKABLE void answer(const QString& option);
  // Opens the input, or closes it when it is the one shown; the field starts empty.
  Q_INVOKABLE void toggleInput(const QString& mode);
  // The chip's words go into the field (nothing is sent).
  Q_INVOKABLE void useChip(const QString& localisedText);
  Q_INVOKABLE void sendDeskAssistInput();
  Q_INVOKABLE void dismiss();

 signals:
  void changed();

 private:
  QCoro::Task<void> sendTypedTask();
  QString input_ = QStringLiteral("none");
  QString text_;
  bool error_ = false;
  bool started_ = false;
  platform::Subscription sub_;
  platform::KeyedListModel<DeskAssistLineRow> lines_;
};

}  // namespace tarn::ai

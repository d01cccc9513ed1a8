#pragma once
// CaptionTranscript: what the captions panel does with its lines (panelState.transcript in
// QML): copy them, and append them to the call's note where the options allow it, with the
// panel's message saying how that went.
// Threading: event loop only.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

namespace tarn::call::captions {

class CaptionsPanelState;

class CaptionTranscript : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the captions panel")
  Q_PROPERTY(bool saveOffered READ saveOffered NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)

 public:
  explicit CaptionTranscript(CaptionsPanelState& panel);

  bool saveOffered() const;
  QString message() const { return message_; }

  Q_INVOKABLE void copy();
  Q_INVOKABLE void saveToNote();

  // The note save as a task: whether the note was written, and whether it had to be cut to
  // the note's 2000 characters (then the user is told so, not just "saved").
  enum class NoteSave { failed, saved, savedCut };
  QCoro::Task<NoteSave> appendToNote(QString addition);

  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  QString transcriptText() const;
  void say(const QString& key);

  CaptionsPanelState& panel_;
  QString message_;
};

}  // namespace tarn::call::captions

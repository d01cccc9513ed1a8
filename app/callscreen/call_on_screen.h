#pragma once
// CallOnScreen: the call the screen shows as one thing (screen.call in QML): whether there is
// one and whether it rings, its id and state, whether its far end offers video, and what is
// done to it as a whole: answer, decline, hang up (or cancel the pending dial), minimise, and
// the keyboard's shortcuts and tones (the user's own call keys once they are read).
// Threading: event loop only.

#include "app/callscreen/call_screen_rules.h"

#include <QtCore/QObject>
#include <QtCore/QString>

namespace tarn::call::ui {

class CallScreenState;

class CallOnScreen : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasCall READ hasCall NOTIFY changed)
  Q_PROPERTY(bool incoming READ incoming NOTIFY changed)
  Q_PROPERTY(QString callId READ callId NOTIFY changed)
  Q_PROPERTY(QString callState READ callStateName NOTIFY changed)
  Q_PROPERTY(bool answerWithVideo READ answerWithVideo NOTIFY changed)

 public:
  explicit CallOnScreen(CallScreenState& screen);

  bool hasCall() const;
  bool incoming() const;
  QString callId() const;
  QString callStateName() const;
  bool answerWithVideo() const;

  Q_INVOKABLE void answer(bool video = false);
  Q_INVOKABLE void decline();
  Q_INVOKABLE void hangUp();
  Q_INVOKABLE void minimise();
  // The keyboard; true when the key was used.
  Q_INVOKABLE bool handleKey(const QString& text, int key, int modifiers, bool inTextField);

  void setKeys(CallKeyBindings keys) { keys_ = std::move(keys); }

  // The screen redrew.
  void redraw() { emit changed(); }

 signals:
  void changed();

 private:
  CallScreenState& screen_;
  CallKeyBindings keys_;
};

}  // namespace tarn::call::ui

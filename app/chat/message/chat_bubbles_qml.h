#pragma once
// ChatBubbles: what the bubbles ask of C++ while they draw: the opening of mail links, where a
// swiped row settles and voice bars.

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

class QQmlEngine;
class QJSEngine;

namespace tarn::chat {

class ChatBubblesQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ChatBubbles)
  QML_SINGLETON

 public:
  static ChatBubblesQml* create(QQmlEngine*, QJSEngine*);

  // A "mailto:" link of a message or card goes to the desktop's mail program when it is a plain
  // one (see mailLinkTarget) and is refused otherwise; true for any "mailto:" link (handled
  // here), false for other links (the shell's link check takes them).
  Q_INVOKABLE bool openMail(const QString& url) const;

  // Where a row swiped sideways settles on release (see swipeSettle).
  Q_INVOKABLE double swipeSettle(double offset, double velocity, double leading, double trailing) const;

  // A voice message's bars (0..255) as drawn `width` wide (see resampleBars), where a press at
  // `x` of them seeks to, and a player position as "m:ss".
  Q_INVOKABLE QVariantList voiceBars(const QVariantList& levels, double width) const;
  Q_INVOKABLE double voiceSeek(double x, double width, bool rightToLeft) const;
  Q_INVOKABLE QString playerTime(double ms) const;
};

}  // namespace tarn::chat

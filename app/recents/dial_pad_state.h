#pragma once
// The dial pad's state for QML (DialPad.qml): the shared dial entry shown grouped, the keypad,
// typing and pasting, backspace, the call button (call, or fill in the last number), and dial
// links from outside, which fill the entry and wait for the user's confirmation (its part
// `links`, DialPadLinks); `changed` follows the part.
// Threading: event loop only.

#include "app/call/phone/dialer_input.h"
#include "app/core/history/dial_helpers.h"
#include "app/platform/async/clock.h"
#include "app/platform/state/view_model.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarn::platform {
class ClipboardTextCheck;
}

namespace tarn::recents {

class DialPadLinks;

class DialPadState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString entry READ entry NOTIFY changed)
  // The entry with display blanks (only ever U+0020).
  Q_PROPERTY(QString display READ display NOTIFY changed)
  Q_PROPERTY(QString lastDialed READ lastDialed NOTIFY changed)
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool redial READ redial NOTIFY changed)
  Q_PROPERTY(bool pendingFailed READ pendingFailed NOTIFY changed)
  Q_PROPERTY(QString dialError READ dialError NOTIFY changed)
  Q_PROPERTY(int fontSize READ fontSize NOTIFY changed)
  Q_PROPERTY(bool clipboardHasText READ clipboardHasText NOTIFY clipboardChanged)
  // The name of the colleague whose number the entry is ("" when none).
  Q_PROPERTY(QString knownName READ knownName NOTIFY changed)
  // Otherwise the colleague the typed digits suggest ("" when none).
  Q_PROPERTY(QString matchName READ matchName NOTIFY changed)
  Q_PROPERTY(QString matchNumber READ matchNumber NOTIFY changed)
  // The user has a call on another device that can be taken over here.
  Q_PROPERTY(bool canPull READ canPull NOTIFY changed)
  // A dial link waiting for the user's yes.
  Q_PROPERTY(tarn::recents::DialPadLinks* links READ links CONSTANT)

 public:
  explicit DialPadState(QObject* parent = nullptr);
  ~DialPadState() override;

  QString entry() const;
  QString display() const;
  QString lastDialed() const;
  bool ready() const;
  bool busy() const;
  bool redial() const { return entry().isEmpty() && !lastDialed().isEmpty(); }
  bool pendingFailed() const;
  QString dialError() const;
  DialPadLinks* links() const { return links_; }
  // What the links read: the shared entry (null until started).
  DialerInput* input() const;
  bool clipboardHasText() const;
  QString knownName() const;
  QString matchName() const;
  QString matchNumber() const;
  int fontSize() const;

  Q_INVOKABLE void start();
  // An on-screen key: always appended at the end.
  Q_INVOKABLE void press(const QString& key);
  Q_INVOKABLE void longPressZero() { press(QStringLiteral("+")); }
  Q_INVOKABLE void backspace();
  Q_INVOKABLE void clearEntry();
  // The field's edit: returns the caret in the new display text.
  Q_INVOKABLE int edited(const QString& oldDisplay, const QString& newText, int caret);
  // A paste at the selection of the display text; returns the caret in the new display text,
  // or -1 when the text holds no number (the entry is unchanged; pasteInvalid is emitted).
  Q_INVOKABLE int paste(const QString& text, int selectionStart, int selectionEnd);
  // The same with the clipboard's plain text.
  Q_INVOKABLE int pasteClipboard(int selectionStart, int selectionEnd);
  // The caret that stays after the same typed character when the display text changes.
  Q_INVOKABLE int mapCaret(const QString& oldText, int caret, const QString& newText) const;
  Q_INVOKABLE void call(bool video = false);
  // Dials the server's call-pull code; the entry and the last dialled number stay as they are.
  Q_INVOKABLE void pull();
  bool canPull() const { return canPull_; }
  // How often the user's calls on other devices are read while the pad is shown.
  static constexpr platform::Millis kPullRefreshEvery{20000};
  // The suggestion's tap: its number becomes the entry.
  Q_INVOKABLE void useMatch();
  // The keypad page's pull to refresh: the lines register again, then lineRefreshed tells the
  // active line's outcome (one refresh at a time).
  Q_INVOKABLE void refreshLine();
  void setColleagues(QList<DialColleague> colleagues);

 signals:
  void changed();
  void pasteInvalid();
  void clipboardChanged();
  void lineRefreshed(const QString& text);

 private:
  std::shared_ptr<DialerInput> input_;
  DialPadLinks* links_ = nullptr;
  platform::ClipboardTextCheck* clipboard_ = nullptr;  // a child, made at start
  QList<DialColleague> colleagues_;
  QCoro::Task<void> refreshPullable();
  bool canPull_ = false;
  QCoro::Task<void> runLineRefresh();
  bool refreshingLine_ = false;
  bool readingCalls_ = false;
  platform::Timer pullTimer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::recents

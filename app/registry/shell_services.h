#pragma once
// ShellServices: the little of the shell that features use: the run's texts, navigation, the
// home tabs, the window, the dial and sms: links waiting for their takers and the network
// state. The shell hands itself in once (setShellServicesSource); shellServices() is null while
// no shell runs (a feature's tests alone), and a feature then does without.
// Threading: event loop only.

#include <QtCore/QMetaObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

class QObject;

namespace tarn::platform {
class Router;
}
namespace tarn::core {
class NetStateController;
}

namespace tarn::shell {

class ShellServices {
 public:
  virtual ~ShellServices() = default;

  // The text of `key` in the run's catalogue with its {name} arguments; the key when none has it.
  virtual QString text(const QString& key, int revision = 0, const QVariantMap& args = {}) const = 0;
  virtual platform::Router& router() const = 0;
  // Opens a place asked for from outside (a link, a notification) above its natural parents.
  virtual void openDeepLink(const QString& location) = 0;
  // Shows a home tab, with a filter such as a link may hand it.
  virtual void requestTab(const QString& tab, const QString& filter = {}) = 0;
  // Dial links from outside wait until a dial pad takes them; `changed` runs (on `context`)
  // when one comes.
  virtual std::optional<QString> takePendingDial() = 0;
  virtual QMetaObject::Connection onPendingDials(QObject* context, std::function<void()> changed) = 0;
  // The numbers of sms: links from outside, waiting for the notification centre to offer a text.
  virtual std::optional<QString> takePendingMessage() = 0;
  virtual QMetaObject::Connection onPendingMessages(QObject* context, std::function<void()> changed) = 0;
  // The window comes forward (the host shows it and un-minimises it).
  virtual void showWindow() = 0;
  virtual core::NetStateController& netState() const = 0;
  // A shell action a feature registered ("newMessage"): the home screen performs it.
  virtual void postShellAction(const QString& action) = 0;
  // The page (full URL) the router shows for a path without its query, "" when no route has
  // it or only the placeholder of a place not built yet shows there.
  virtual QString builtPageFor(const QString& path) const = 0;
};

// The running shell's services; null without one.
ShellServices* shellServices();
using ShellServicesSource = ShellServices* (*)();
void setShellServicesSource(ShellServicesSource source);

}  // namespace tarn::shell

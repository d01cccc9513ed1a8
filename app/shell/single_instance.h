#pragma once
// One running TarnPhone per user and flavour. The first instance listens on a local socket in a
// folder only the user can enter; a second instance connects, hands over its link (or just asks
// to be shown) and exits. Both ends check who is at the other end (the socket's owner and mode,
// and the peer's user id from the kernel): links carry sign-in codes and onboarding tokens, so
// nothing is sent to, or taken from, a process of another user.
//
// The folder is the user's runtime folder /run/user/<uid> when it is a real folder of ours with
// mode 0700, whatever XDG_RUNTIME_DIR says (a run may point that at a folder of its own, and a
// second start must still find the first). Without one it is "velk-instance" in the user's cache
// folder ($XDG_CACHE_HOME or ~/.cache), created with mode 0700 and used only while it is a real
// folder (not a link) of ours with that mode; never a folder in the shared temporary folder,
// which another user could make first. When neither passes there is no handover.
//
// Wire format (one connection per handover, UTF-8 lines):
//   client: "LINK <link>\n", "SHARE <json>\n" ({"files": [absolute paths], "text": …}) or
//           "ACTIVATE\n"
//   server: "OK\n" when accepted, nothing otherwise.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tarn::shell {

// 47000 + (FNV-1a 32-bit of user + "|" + flavour) mod 1000: names the socket of a flavour.
quint32 fnv1a32(const QByteArray& bytes);
quint16 instanceKey(const QString& userName, const QString& flavourName);

// Where the socket may live, in order; ofThisUser() gives the folders described above.
struct InstanceFolders {
  QString runtime;
  QString fallback;
  static InstanceFolders ofThisUser();
};

// The private folder described above (the fallback created when missing); empty when none passes.
QString instanceDirectory(const InstanceFolders& folders = InstanceFolders::ofThisUser());
// "<folder>/velk-instance-<key>.sock"; empty when there is no private folder.
QString instanceSocketPath(quint16 key, const InstanceFolders& folders = InstanceFolders::ofThisUser());

enum class HandoverResult {
  primary,     // no instance of ours answered: this one runs
  handedOver,  // another instance took the link: this one exits
};

// Run before the UI exists. Bounded: at most about 1.5 s when a stale listener does not answer.
// A socket or peer that fails the checks gets nothing and counts as no instance.
HandoverResult handOverToRunningInstance(const QString& socketPath, const QString& link);
// Hands what a start was asked to share (absolute file paths, and a text) to the running one.
HandoverResult handOverShare(const QString& socketPath, const QStringList& files, const QString& text);

// The share message's body, and its reading: none when it is not a list of at most 100 absolute
// paths of printable text with an optional text (64 KiB at most) that has something to share.
struct HandedShare {
  QStringList files;
  QString text;
};
QByteArray shareMessage(const QStringList& files, const QString& text);
std::optional<HandedShare> readShareMessage(const QByteArray& json);

class SingleInstanceServer : public QObject {
 public:
  using LinkHandler = std::function<void(const QString& link)>;
  using ActivationHandler = std::function<void()>;
  using ShareHandler = std::function<void(const HandedShare& share)>;

  SingleInstanceServer(QString socketPath, LinkHandler onLink, ActivationHandler onActivate, QObject* parent = nullptr);
  ~SingleInstanceServer() override;

  // Listens on the socket, replacing a stale or foreign one left in the private folder. False
  // when there is no folder or another instance of ours holds the socket; the app then runs
  // without handover.
  bool start();
  bool isListening() const;
  void setShareHandler(ShareHandler onShare) { onShare_ = std::move(onShare); }

 private:
  void onConnection();
  void handle(QLocalSocket* socket);

  QString path_;
  LinkHandler onLink_;
  ActivationHandler onActivate_;
  ShareHandler onShare_;
  QLocalServer* server_ = nullptr;
};

}  // namespace tarn::shell

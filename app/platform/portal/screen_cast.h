#pragma once
// Screen casting through the desktop portal (org.freedesktop.portal.ScreenCast): the system's
// own prompt chooses what is shared, and the portal answers with a PipeWire remote (a file
// descriptor) and the node of the chosen stream, which `pipewiresrc` reads. Each step is a
// portal request whose answer comes later as the Response signal of a Request object.
//
// A started cast is known to the media engine by a source id ("portal:<n>") so the capture
// can find its descriptor; the portal session stays open while anyone holds the cast.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusUnixFileDescriptor>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarn::platform::portal {

// Whether the session bus has a portal that casts screens (asked once per call, blocking at
// most a second; no bus daemon is started on the way).
bool screenCastOffered();

// The portal's cursor modes (a bit each): the pointer left out, drawn into the frames, or sent
// beside them.
inline constexpr uint kCursorHidden = 1;
inline constexpr uint kCursorEmbedded = 2;
inline constexpr uint kCursorMetadata = 4;
// The mode asked of a portal that offers `available`: the pointer drawn into the shared picture,
// as the X11 capture shows it; none (the portal's default) where that is not offered.
std::optional<uint> cursorModeToAsk(uint available);

// The portal's answer codes: 0 success, 1 the user cancelled, anything else another failure.
enum class CastOutcome { started, cancelled, failed };
CastOutcome castOutcomeOf(uint response);

// One open portal session with its stream. Closing the session (when the last holder lets go)
// ends the stream; `ended` fires when the portal or the desktop ends it first, or the stream dies
// on its own.
class ScreenCast : public QObject {
  Q_OBJECT
 public:
  ScreenCast(QDBusConnection bus, QString sessionPath, uint node, QDBusUnixFileDescriptor remote);
  ~ScreenCast() override;
  uint node() const { return node_; }
  // The PipeWire remote; the cast keeps it open (pipewiresrc takes its own copy).
  int remoteFd() const { return remote_.fileDescriptor(); }
  // The id the media engine resolves with castForSource.
  const QString& sourceId() const { return sourceId_; }
  // The stream stopped while the session stayed open (the window shared went, PipeWire lost the
  // node): `ended` fires as when the desktop closes the session; the session closes with the cast.
  void streamLost();

 signals:
  void ended();

 private slots:
  void sessionClosed(const QVariantMap& details);

 private:
  QDBusConnection bus_;
  QString sessionPath_;
  uint node_;
  QDBusUnixFileDescriptor remote_;
  QString sourceId_;
  bool closed_ = false;
  bool lost_ = false;
};

struct CastStart {
  CastOutcome outcome = CastOutcome::failed;
  std::shared_ptr<ScreenCast> cast;  // set when started
  QString error;                     // why, when failed
};

// CreateSession, SelectSources (screens, and windows where the portal offers them; one of
// them), Start (the prompt), OpenPipeWireRemote. Never throws; a portal that goes away mid-way
// is a failure.
QCoro::Task<CastStart> startScreenCast(QDBusConnection bus);

bool isCastSource(const QString& sourceId);
// The started cast for a source id, while it is held; none otherwise.
std::shared_ptr<ScreenCast> castForSource(const QString& sourceId);

}  // namespace tarn::platform::portal

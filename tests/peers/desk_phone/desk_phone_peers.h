#pragma once
// The parts between the call engine and a plain desk phone, each started on loopback with its
// own temporary folder and stopped when its object goes:
//  - RtpEngineProcess: rtpengine in userspace, its control (ng) port free for the run;
//  - RelayProxy: Kamailio (kamailio_relay.cfg.in) with secure WebSocket for the engine, UDP for
//    phones, and that rtpengine bridging WebRTC to plain RTP;
//  - DeskPhone: baresip registered over UDP, sending a sine tone, keeping what it hears as WAV
//    files, driven and watched over its TCP control socket. It plays through ALSA's PulseAudio
//    plugin: start a PulseSinks (tests/call/audio/pulse_sinks.h) before it.
// Start them in that order: RtpEngineProcess engine; RelayProxy proxy(engine.ngPort());
// DeskPhone phone({.user = "2001", .password = proxy.password(), .proxyPort = proxy.udpPort()}).
#include "tests/peers/call_engine/wss_proxy.h"

#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <memory>

class QTcpSocket;

namespace tarn::test {

class RtpEngineProcess {
 public:
  // Its media on `address` (its candidates and the plain RTP side).
  explicit RtpEngineProcess(QString address = QStringLiteral("127.0.0.1"));
  ~RtpEngineProcess();
  bool isRunning() const { return ready_; }
  quint16 ngPort() const { return ngPort_; }
  // Whether media from `port` is this relay's own (its media ports are a range of its own).
  bool ownsMediaPort(quint16 port) const { return port >= firstMediaPort_ && port < firstMediaPort_ + kMediaPorts; }
  QString error() const { return error_; }
  QString log();

 private:
  bool start();
  QString address_;
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  static constexpr int kMediaPorts = 200;
  quint16 ngPort_ = 0;
  int firstMediaPort_ = 0;
  QByteArray log_;
  QString error_;
  bool ready_ = false;
};

class RelayProxy : public WssProxy {
 public:
  explicit RelayProxy(quint16 ngPort);
  quint16 udpPort() const { return ports_->udp; }
  quint16 sippPort() const { return ports_->sipp; }  // where feature codes ("*22") are sent

 private:
  struct Ports {
    quint16 udp = 0;
    quint16 sipp = 0;
  };
  std::shared_ptr<Ports> ports_;
  RelayProxy(quint16 ngPort, std::shared_ptr<Ports> ports);
};

class DeskPhone {
 public:
  struct Options {
    QString user;
    QString password;
    quint16 proxyPort = 0;
    double toneHz = 1000;
    bool pcmuOnly = false;  // no Opus: the relay has to transcode
    QStringList codecs;     // codec modules in place of Opus and G.711 ("codec2.so")
  };
  explicit DeskPhone(Options options);
  ~DeskPhone();
  DeskPhone(const DeskPhone&) = delete;
  DeskPhone& operator=(const DeskPhone&) = delete;

  bool isRunning() const { return process_ && process_->state() == QProcess::Running && control_; }
  QString error() const { return error_; }
  QString log();
  QString uri() const;  // sip:user@example.test

  // One control command ("dial", "accept", "hangup", "hold", "resume", "reinvite", "sndcode");
  // false when baresip refused it or gave no answer.
  bool command(const QString& name, const QString& params = {});
  // Events as baresip reports them ({"type": "CALL_ESTABLISHED", "param": …}), oldest first.
  const QList<QJsonObject>& events() const { return events_; }
  // Waits for an event of `type` after the first `from` events; its index, or -1.
  qsizetype waitForEvent(const QString& type, qsizetype from = 0,
                         std::chrono::milliseconds limit = std::chrono::seconds(10));
  bool registered();

  // The share of `hz` in the next half second the phone hears (0 when nothing arrives).
  double heardShare(double hz, std::chrono::milliseconds limit = std::chrono::seconds(5));
  // The tone within a few windows; no tone (or no audio at all) over a few windows in a row.
  bool hears(double hz);
  bool hearsNo(double hz);

 private:
  struct Recording {
    QString path;
    int rate = 0;
    int channels = 1;
  };
  Recording latestRecording() const;
  void readControl();

  Options options_;
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
  std::unique_ptr<QTcpSocket> control_;
  QByteArray controlBuffer_;
  QList<QJsonObject> events_;
  QList<QJsonObject> responses_;
  int token_ = 0;
  QString lastReply_;  // the data of the last command's answer
  QString error_;
  QByteArray log_;
};

}  // namespace tarn::test

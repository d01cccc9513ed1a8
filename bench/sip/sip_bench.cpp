// Parse + serialise of three typical messages (REGISTER, INVITE with SDP, 200 OK to REGISTER):
// tarn::sip against sofia-sip's msg parser on the same bytes, reported as ratios.
// Ours starts from the QString a WebSocket text frame arrives as and ends with the QString that
// is sent; a second set also pays the UTF-8 <-> UTF-16 conversions, to compare byte for byte.
#include "app/sip/message/sip_message.h"

#include <benchmark/benchmark.h>
#include <sofia-sip/msg.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/su.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdio>
#include <map>
#include <string>

namespace {

const char* kRegister =
    "REGISTER sip:example.test SIP/2.0\r\n"
    "Via: SIP/2.0/WSS 5d1c0a7b3e.invalid;branch=z9hG4bK6a1f0c2b9d8e7f60;rport\r\n"
    "Max-Forwards: 70\r\n"
    "From: <sip:alice@example.test>;tag=8c2d1e0f9a\r\n"
    "To: <sip:alice@example.test>\r\n"
    "Call-ID: 3f2a9c1d0e8b7a6f5e4d@9a8b7c\r\n"
    "CSeq: 2 REGISTER\r\n"
    "Contact: <sip:2b7e1f0a@5d1c0a7b3e.invalid;transport=ws;pn-provider=apns;pn-param=com.example.voip;"
    "pn-prid=0a1b2c3d4e5f;velk-apns-env=production>;+sip.ice;reg-id=1;"
    "+sip.instance=\"<urn:uuid:8f0e6a32-6d2b-4c6e-9e0e-0123456789ab>\"\r\n"
    "Expires: 600\r\n"
    "Allow: INVITE, ACK, CANCEL, BYE, OPTIONS, INFO, UPDATE, NOTIFY\r\n"
    "Supported: path, outbound, gruu\r\n"
    "User-Agent: RadaRor velk-desktop/26.12.0\r\n"
    "Authorization: Digest username=\"alice\", realm=\"example.test\", nonce=\"ayl0oGspdGRi3qE9TMtOHLNZ6kqURVpw\", "
    "uri=\"sip:example.test\", response=\"6629fae49393a05397450978507c4ef1\", algorithm=MD5, qop=auth, nc=00000001, "
    "cnonce=\"0a4f113b0a4f113b\"\r\n"
    "Content-Length: 0\r\n\r\n";

const char* kInviteHead =
    "INVITE sip:bob@example.test SIP/2.0\r\n"
    "Via: SIP/2.0/WSS 5d1c0a7b3e.invalid;branch=z9hG4bK0f1e2d3c4b5a6978;rport\r\n"
    "Max-Forwards: 70\r\n"
    "From: \"Alice Example\" <sip:alice@example.test>;tag=1a2b3c4d5e\r\n"
    "To: <sip:bob@example.test>\r\n"
    "Call-ID: 7e6d5c4b3a2918070605@9a8b7c\r\n"
    "CSeq: 1 INVITE\r\n"
    "User-Agent: RadaRor velk-desktop/26.12.0\r\n"
    "Contact: <sip:2b7e1f0a@5d1c0a7b3e.invalid;transport=ws;ob>\r\n"
    "Allow: INVITE, ACK, CANCEL, BYE, OPTIONS, INFO, UPDATE, NOTIFY\r\n"
    "Supported: replaces, outbound\r\n"
    "Content-Type: application/sdp\r\n";
const char* kSdp =
    "v=0\r\n"
    "o=- 4611731400430051336 2 IN IP4 127.0.0.1\r\n"
    "s=-\r\n"
    "t=0 0\r\n"
    "a=group:BUNDLE 0\r\n"
    "a=msid-semantic: WMS stream\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111 63 9 0 8 13 110 126\r\n"
    "c=IN IP4 0.0.0.0\r\n"
    "a=rtcp:9 IN IP4 0.0.0.0\r\n"
    "a=candidate:1 1 udp 2122260223 192.0.2.10 54400 typ host generation 0\r\n"
    "a=candidate:2 1 udp 1686052607 198.51.100.7 54400 typ srflx raddr 192.0.2.10 rport 54400 generation 0\r\n"
    "a=ice-ufrag:Fh4k\r\n"
    "a=ice-pwd:u2Fq3l9b8c7d6e5f4g3h2i1j\r\n"
    "a=ice-options:trickle\r\n"
    "a=fingerprint:sha-256 4A:AD:B9:B1:3F:82:18:3B:54:02:12:DF:3E:5D:49:6B:19:E5:7C:AB:4A:AD:B9:B1:3F:82:18:3B:54:02:12:DF\r\n"
    "a=setup:actpass\r\n"
    "a=mid:0\r\n"
    "a=sendrecv\r\n"
    "a=rtcp-mux\r\n"
    "a=rtpmap:111 opus/48000/2\r\n"
    "a=fmtp:111 minptime=10;useinbandfec=1\r\n"
    "a=rtpmap:63 red/48000/2\r\n"
    "a=rtpmap:9 G722/8000\r\n"
    "a=rtpmap:0 PCMU/8000\r\n"
    "a=rtpmap:8 PCMA/8000\r\n"
    "a=rtpmap:13 CN/8000\r\n"
    "a=rtpmap:110 telephone-event/48000\r\n"
    "a=rtpmap:126 telephone-event/8000\r\n"
    "a=ssrc:1001 cname:abcdefgh\r\n";

const char* kOk =
    "SIP/2.0 200 OK\r\n"
    "Via: SIP/2.0/WSS 5d1c0a7b3e.invalid;branch=z9hG4bK6a1f0c2b9d8e7f60;rport=52311;received=198.51.100.7\r\n"
    "From: <sip:alice@example.test>;tag=8c2d1e0f9a\r\n"
    "To: <sip:alice@example.test>;tag=b5e298d04561b0d17d665f32a6992ac3.ef08\r\n"
    "Call-ID: 3f2a9c1d0e8b7a6f5e4d@9a8b7c\r\n"
    "CSeq: 2 REGISTER\r\n"
    "Contact: <sip:2b7e1f0a@5d1c0a7b3e.invalid;transport=ws>;expires=600;+sip.instance=\"<urn:uuid:8f0e6a32-6d2b-4c6e-9e0e-0123456789ab>\";reg-id=1\r\n"
    "Server: registrar\r\n"
    "Content-Length: 0\r\n\r\n";

std::string invite() {
  std::string sdp = kSdp;
  return std::string(kInviteHead) + "Content-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}

const std::string& message(int which) {
  static const std::string msgs[] = {kRegister, invite(), kOk};
  return msgs[which];
}
const char* kNames[] = {"register", "invite_sdp", "ok_200"};

void BM_TarnParseSerialize(benchmark::State& state) {
  const QString frame = QString::fromUtf8(message(int(state.range(0))));
  for (auto _ : state) {
    const tarn::sip::SipMessage m = tarn::sip::parseSipMessage(frame);
    QString out = m.serialize();
    benchmark::DoNotOptimize(out);
  }
}

void BM_TarnBytesParseSerialize(benchmark::State& state) {
  const std::string& bytes = message(int(state.range(0)));
  for (auto _ : state) {
    const tarn::sip::SipMessage m = tarn::sip::parseSipMessage(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    QByteArray out = m.serialize().toUtf8();
    benchmark::DoNotOptimize(out);
  }
}

void BM_SofiaParseSerialize(benchmark::State& state) {
  const std::string& bytes = message(int(state.range(0)));
  msg_mclass_t const* mclass = sip_default_mclass();
  for (auto _ : state) {
    msg_t* msg = msg_make(mclass, 0, bytes.data(), ssize_t(bytes.size()));
    if (!msg) {
      state.SkipWithError("sofia-sip did not parse the message");
      break;
    }
    size_t len = 0;
    char* out = msg_as_string(msg_home(msg), msg, nullptr, 0, &len);
    benchmark::DoNotOptimize(out);
    msg_destroy(msg);
  }
}

// Keeps each run's time so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(BM_TarnParseSerialize)->DenseRange(0, 2);
BENCHMARK(BM_TarnBytesParseSerialize)->DenseRange(0, 2);
BENCHMARK(BM_SofiaParseSerialize)->DenseRange(0, 2);

int main(int argc, char** argv) {
  su_init();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    const double sofia = reporter.times["BM_SofiaParseSerialize/" + n];
    const double ours = reporter.times["BM_TarnParseSerialize/" + n];
    const double bytes = reporter.times["BM_TarnBytesParseSerialize/" + n];
    if (sofia > 0 && ours > 0)
      std::printf("ratio %s: tarn / sofia-sip = %.2f (with UTF-8 conversions %.2f)\n", kNames[i], ours / sofia, bytes / sofia);
  }
  su_deinit();
  return 0;
}

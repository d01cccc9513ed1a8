// SIP message handling against sofia-sip's msg parser on the same bytes, reported as ratios.
// Headline: parse from the UTF-8 bytes of a WebSocket frame, then read what a transaction and a
// dialog need (Call-ID, CSeq, both tags, top Via branch, Contact URI). Beside it: the same from
// the QString a frame arrives as, and parse + serialise.
// Every family runs on every message, repeated and in random order (so that clock and cache
// drift hit both sides alike); the ratios are of the medians of CPU time.
#include "app/sip/message/sip_message.h"
#include "app/sip/message/sip_message_serialize.h"

#include <benchmark/benchmark.h>
#include <sofia-sip/msg.h>
#include <sofia-sip/sip.h>
#include <sofia-sip/sip_header.h>
#include <sofia-sip/su.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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
    "Supported: replaces, outbound\r\n";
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
    "a=fingerprint:sha-256 "
    "4A:AD:B9:B1:3F:82:18:3B:54:02:12:DF:3E:5D:49:6B:19:E5:7C:AB:4A:AD:B9:B1:3F:82:18:3B:54:02:12:DF\r\n"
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
    "Contact: "
    "<sip:2b7e1f0a@5d1c0a7b3e.invalid;transport=ws>;expires=600;+sip.instance=\"<urn:uuid:8f0e6a32-6d2b-4c6e-9e0e-"
    "0123456789ab>\";reg-id=1\r\n"
    "Server: registrar\r\n"
    "Content-Length: 0\r\n\r\n";

std::string withBody(const std::string& head, const std::string& contentType, const std::string& body) {
  std::string out = head;
  if (!contentType.empty()) out += "Content-Type: " + contentType + "\r\n";
  return out + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// An offer of about 25 KB: many candidates, as a host with several interfaces gathers them.
std::string largeInvite() {
  std::string sdp = kSdp;
  for (int i = 0; sdp.size() < 24000; ++i)
    sdp += "a=candidate:" + std::to_string(100 + i) + " 1 udp 2122260223 192.0.2." + std::to_string(i % 250) + " " +
           std::to_string(50000 + i) + " typ host generation 0 network-id " + std::to_string(i) + "\r\n";
  return withBody(kInviteHead, "application/sdp", sdp);
}

// A registrar's answer listing every binding of a much shared address: about 25 KB of headers.
std::string manyBindings() {
  std::string head =
      "SIP/2.0 200 OK\r\n"
      "Via: SIP/2.0/WSS 5d1c0a7b3e.invalid;branch=z9hG4bK6a1f0c2b9d8e7f60;rport=52311;received=198.51.100.7\r\n"
      "From: <sip:desk@example.test>;tag=8c2d1e0f9a\r\n"
      "To: <sip:desk@example.test>;tag=b5e298d04561b0d17d665f32a6992ac3.ef08\r\n"
      "Call-ID: 3f2a9c1d0e8b7a6f5e4d@9a8b7c\r\n"
      "CSeq: 2 REGISTER\r\n";
  for (int i = 0; head.size() < 25000; ++i) {
    const std::string n = std::to_string(1000 + i);
    head += "Contact: <sip:" + n + "a7@" + n + "c0a7b3e.invalid;transport=ws;ob>;expires=" + std::to_string(300 + i) +
            ";+sip.instance=\"<urn:uuid:8f0e6a32-6d2b-4c6e-9e0e-00000000" + n + ">\";reg-id=1\r\n";
  }
  return head + "Server: registrar\r\nContent-Length: 0\r\n\r\n";
}

// A frame near the size limit made of thousands of distinct header names.
std::string manyNames() {
  std::string head =
      "OPTIONS sip:bob@example.test SIP/2.0\r\n"
      "Via: SIP/2.0/WSS 5d1c0a7b3e.invalid;branch=z9hG4bK0f1e2d3c4b5a6978\r\n"
      "From: <sip:alice@example.test>;tag=1a2b3c4d5e\r\n"
      "To: <sip:bob@example.test>\r\n"
      "Call-ID: 7e6d5c4b3a2918070605@9a8b7c\r\n"
      "CSeq: 1 OPTIONS\r\n"
      "Contact: <sip:2b7e1f0a@5d1c0a7b3e.invalid;transport=ws>\r\n";
  for (int i = 0; head.size() < 65000; ++i) head += "X" + std::to_string(i) + ": 1\r\n";
  return head + "Content-Length: 0\r\n\r\n";
}

struct Sample {
  const char* name;
  std::string bytes;
};

const std::vector<Sample>& samples() {
  static const std::vector<Sample> all = {
      {"register", kRegister},
      {"invite", withBody(kInviteHead, "", "")},
      {"invite_sdp", withBody(kInviteHead, "application/sdp", kSdp)},
      {"ok_200", kOk},
      {"ok_25k_bindings", manyBindings()},
      {"invite_25k_sdp", largeInvite()},
      {"many_names", manyNames()},
  };
  return all;
}

// What a transaction and a dialog read of every message they are handed.
void readOurs(const tarn::sip::SipMessage& m) {
  benchmark::DoNotOptimize(m.callId());
  benchmark::DoNotOptimize(m.cseqNumber());
  benchmark::DoNotOptimize(m.cseqMethod());
  benchmark::DoNotOptimize(m.from().tag);
  benchmark::DoNotOptimize(m.to().tag);
  benchmark::DoNotOptimize(m.viaBranch());
  benchmark::DoNotOptimize(m.contactUri());
}

void readSofia(msg_t* msg) {
  const sip_t* sip = sip_object(msg);
  benchmark::DoNotOptimize(sip->sip_call_id ? sip->sip_call_id->i_id : nullptr);
  benchmark::DoNotOptimize(sip->sip_cseq ? sip->sip_cseq->cs_seq : 0);
  benchmark::DoNotOptimize(sip->sip_cseq ? sip->sip_cseq->cs_method_name : nullptr);
  benchmark::DoNotOptimize(sip->sip_from ? sip->sip_from->a_tag : nullptr);
  benchmark::DoNotOptimize(sip->sip_to ? sip->sip_to->a_tag : nullptr);
  benchmark::DoNotOptimize(sip->sip_via ? sip->sip_via->v_branch : nullptr);
  benchmark::DoNotOptimize(sip->sip_contact ? sip->sip_contact->m_url : nullptr);
}

const std::string& bytesOf(const benchmark::State& state) { return samples()[size_t(state.range(0))].bytes; }

// A frame as the socket hands it over: its own bytes, which the message may share.
QByteArray frameOf(const benchmark::State& state) {
  const std::string& bytes = bytesOf(state);
  return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

void BM_TarnBytesParseRead(benchmark::State& state) {
  const QByteArray frame = frameOf(state);
  for (auto _ : state) {
    const tarn::sip::SipMessage m = tarn::sip::parseSipMessage(frame);
    readOurs(m);
  }
}

void BM_TarnParseRead(benchmark::State& state) {
  const QString frame = QString::fromUtf8(bytesOf(state));
  for (auto _ : state) {
    const tarn::sip::SipMessage m = tarn::sip::parseSipMessage(frame);
    readOurs(m);
  }
}

void BM_SofiaParseRead(benchmark::State& state) {
  const std::string& bytes = bytesOf(state);
  msg_mclass_t const* mclass = sip_default_mclass();
  for (auto _ : state) {
    msg_t* msg = msg_make(mclass, 0, bytes.data(), ssize_t(bytes.size()));
    if (!msg || !sip_object(msg)) {
      state.SkipWithError("sofia-sip did not parse the message");
      break;
    }
    readSofia(msg);
    msg_destroy(msg);
  }
}

void BM_TarnBytesParseSerialize(benchmark::State& state) {
  const QByteArray frame = frameOf(state);
  for (auto _ : state) {
    const tarn::sip::SipMessage m = tarn::sip::parseSipMessage(frame);
    QByteArray out = tarn::sip::serializeSipMessageUtf8(m);
    benchmark::DoNotOptimize(out);
  }
}

void BM_TarnParseSerialize(benchmark::State& state) {
  const QString frame = QString::fromUtf8(bytesOf(state));
  for (auto _ : state) {
    const tarn::sip::SipMessage m = tarn::sip::parseSipMessage(frame);
    QString out = tarn::sip::serializeSipMessage(m);
    benchmark::DoNotOptimize(out);
  }
}

void BM_SofiaParseSerialize(benchmark::State& state) {
  const std::string& bytes = bytesOf(state);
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

// Keeps the median of each benchmark's repetitions, in CPU time: on a shared machine time spent
// waiting for a core is neither side's.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians[name] = r.GetAdjustedCPUTime();
      else if (r.run_type == Run::RT_Iteration && !medians.count(name))
        single[name] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double time(const std::string& name) const {
    if (auto it = medians.find(name); it != medians.end()) return it->second;
    if (auto it = single.find(name); it != single.end()) return it->second;
    return 0;
  }

 private:
  std::map<std::string, double> medians, single;
};

void registerAll() {
  const int n = int(samples().size());
  for (const auto& [name, fn] :
       {std::pair{"BM_TarnBytesParseRead", &BM_TarnBytesParseRead}, std::pair{"BM_TarnParseRead", &BM_TarnParseRead},
        std::pair{"BM_SofiaParseRead", &BM_SofiaParseRead},
        std::pair{"BM_TarnBytesParseSerialize", &BM_TarnBytesParseSerialize},
        std::pair{"BM_TarnParseSerialize", &BM_TarnParseSerialize},
        std::pair{"BM_SofiaParseSerialize", &BM_SofiaParseSerialize}})
    benchmark::RegisterBenchmark(name, fn)->DenseRange(0, n - 1)->Unit(benchmark::kMicrosecond);
}

bool hasFlag(int argc, char** argv, const char* prefix) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  su_init();
  // Defaults that make one invocation's ratios repeatable; any of them can be given instead.
  std::vector<char*> args(argv, argv + argc);
  std::string reps = "--benchmark_repetitions=15", interleave = "--benchmark_enable_random_interleaving=true",
              minTime = "--benchmark_min_time=0.05", aggregates = "--benchmark_report_aggregates_only=true";
  if (!hasFlag(argc, argv, "--benchmark_repetitions")) args.push_back(reps.data());
  if (!hasFlag(argc, argv, "--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
  if (!hasFlag(argc, argv, "--benchmark_min_time")) args.push_back(minTime.data());
  if (!hasFlag(argc, argv, "--benchmark_report_aggregates_only")) args.push_back(aggregates.data());
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  registerAll();
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf(
      "\nratio tarn / sofia-sip of the medians (below 1: faster than sofia-sip); ours from UTF-8 bytes\n"
      "(headline) and from the QString a frame arrives as\n");
  std::printf("%-16s %9s   %-20s   %-20s\n", "", "", "parse + reads", "parse + serialise");
  std::printf("%-16s %9s   %9s %10s   %9s %10s\n", "message", "bytes", "UTF-8", "QString", "UTF-8", "QString");
  for (size_t i = 0; i < samples().size(); ++i) {
    const std::string n = "/" + std::to_string(i);
    const auto ratio = [&](const char* ours, const char* sofia) {
      const double a = reporter.time(ours + n), b = reporter.time(sofia + n);
      return a > 0 && b > 0 ? a / b : -1.0;
    };
    const double r[] = {ratio("BM_TarnBytesParseRead", "BM_SofiaParseRead"),
                        ratio("BM_TarnParseRead", "BM_SofiaParseRead"),
                        ratio("BM_TarnBytesParseSerialize", "BM_SofiaParseSerialize"),
                        ratio("BM_TarnParseSerialize", "BM_SofiaParseSerialize")};
    if (r[0] < 0 && r[1] < 0 && r[2] < 0 && r[3] < 0) continue;  // not run (filtered out)
    std::printf("%-16s %9zu   %9.2f %10.2f   %9.2f %10.2f\n", samples()[i].name, samples()[i].bytes.size(), r[0], r[1],
                r[2], r[3]);
  }
  su_deinit();
  return 0;
}

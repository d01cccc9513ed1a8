#pragma once
// The benchmark's peer: two webrtcbin elements wired by hand with the same audio path as a call
// (live test tone, Opus at 20 ms, the same jitter-buffer latency) and the same playback mixer
// (a silent live source keeping an audiomixer running into a synchronised fakesink). No tracks,
// gates, DTMF, level probes or echo probe: what is left is the cost of GStreamer itself.

#include <gst/gst.h>

#include <atomic>
#include <functional>

namespace bench {

class BarePair {
 public:
  BarePair();
  ~BarePair();
  BarePair(const BarePair&) = delete;
  BarePair& operator=(const BarePair&) = delete;

  // Offer, answer and candidates exchanged in-process; returns at once, media flows later.
  void connect();
  // Decoded audio has reached the far end's mixer.
  bool farEndHearsAudio() const { return heard_.load() > 0; }

 private:
  struct Side {
    GstElement* pipeline = nullptr;
    GstElement* webrtc = nullptr;
    GstElement* mixer = nullptr;
    BarePair* pair = nullptr;
    Side* other = nullptr;
  };
  static void buildSide(Side& s, double hz);
  static void onPad(GstElement* webrtc, GstPad* pad, gpointer data);
  static void onCandidate(GstElement* webrtc, guint mline, gchar* candidate, gpointer data);
  static void onOffer(GstPromise* promise, gpointer data);
  static void onAnswer(GstPromise* promise, gpointer data);

  Side a_, b_;
  std::atomic<int> heard_{0};
};

}  // namespace bench

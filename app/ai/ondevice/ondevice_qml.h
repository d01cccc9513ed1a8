/*
 * Each subclass adds only the QML registration to a view model and passes the parent on; the
 * behaviour stays in the bases.
 */
#pragma once
// The on-device AI states as QML types.
#include "app/ai/ondevice/call_end_summary_layer.h"
#include "app/ai/ondevice/in_call_assistant_panel.h"
#include "app/ai/ondevice/on_device_call_summary.h"
#include "app/ai/ondevice/on_device_transcript_panel.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::ai {

class InCallAssistantPanelStateQml : public InCallAssistantPanelState {
  Q_OBJECT
  QML_NAMED_ELEMENT(InCallAssistantPanelState)
 public:
  explicit InCallAssistantPanelStateQml(QObject* parent = nullptr) : InCallAssistantPanelState(parent) {}
};

// QML knows the type by the name without the Qml suffix, so QML code that creates it depends on
// the string in the macro, not on this class's name.
class OnDeviceTranscriptPanelStateQml : public OnDeviceTranscriptPanelState {
  Q_OBJECT
  QML_NAMED_ELEMENT(OnDeviceTranscriptPanelState)
 public:
  explicit OnDeviceTranscriptPanelStateQml(QObject* parent = nullptr) : OnDeviceTranscriptPanelState(parent) {}
};

// The callId, offered and busy properties reach QML by inheritance, so a new one belongs in the
// base.
class OnDeviceCallSummaryStateQml : public OnDeviceCallSummaryState {
  Q_OBJECT
  QML_NAMED_ELEMENT(OnDeviceCallSummaryState)
 public:
  explicit OnDeviceCallSummaryStateQml(QObject* parent = nullptr) : OnDeviceCallSummaryState(parent) {}
};

class CallEndSummaryLayerStateQml : public CallEndSummaryLayerState {
  Q_OBJECT
  QML_NAMED_ELEMENT(CallEndSummaryLayerState)
 public:
  explicit CallEndSummaryLayerStateQml(QObject* parent = nullptr) : CallEndSummaryLayerState(parent) {}
};

}  // namespace tarn::ai

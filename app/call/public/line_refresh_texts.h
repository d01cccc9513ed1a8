#pragma once
// The texts of a manual line refresh (pull to refresh on the keypad) and of a line whose set-up
// failed: catalogue keys, looked up through the caller's text function.

#include "app/call/engine/call_records.h"
#include "app/call/public/sip_setup_failure.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

namespace tarn::call {

struct PhoneState;

// key, arguments -> text
using TextLookup = std::function<QString(const QString& key, const QVariantMap& args)>;

QString setupFailureTextKey(std::optional<SipSetupFailureKind> kind);
QString regErrorTextKey(std::optional<RegistrationError> error);
// What keeps the line from the phone server ("app.phone.line_problem.*").
QString lineProblemTextKey(types::LineProblem problem);
QString setupFailureText(const TextLookup& texts, std::optional<SipSetupFailureKind> kind);
QString regErrorText(const TextLookup& texts, std::optional<RegistrationError> error);
// "registered", else "failed" with the reason the phone's phase gives.
QString refreshResultText(const TextLookup& texts, const PhoneState& phone, const RegistrationStatus& status);

}  // namespace tarn::call

#include "app/admin/people/failures/admin_failures.h"

#include "app/types/enums/text_form.h"

namespace tarn::admin {

namespace {
QString failureText(const QString& code, const std::optional<int>& status) {
  return types::TextForm(u"AdminFailure").add(code).add(status).str();
}
}  // namespace

AdminFailure::AdminFailure(QString code, std::optional<int> status)
    : std::runtime_error(failureText(code, status).toStdString()), code_(std::move(code)), status_(status) {}

QString AdminFailure::toString() const { return failureText(code_, status_); }

UpgradeUnavailable::UpgradeUnavailable() : std::runtime_error("AdminUpdatesTooOld") {}

QString UpgradeUnavailable::toString() const { return QStringLiteral("AdminUpdatesTooOld"); }

}  // namespace tarn::admin

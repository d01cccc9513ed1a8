// The device core's version marker; the protocol code lives beside it.
namespace tarn::mls {
int coreVersion() { return 1; }
}  // namespace tarn::mls

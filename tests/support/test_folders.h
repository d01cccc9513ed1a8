#pragma once
// The folders of one run of a test program: test-output/<program>/<case>/ under the build folder
// (cleared when the run starts; screenshots and files worth a look afterwards), and a private
// temporary and runtime folder (TMPDIR, XDG_RUNTIME_DIR, 0700) that goes when the run ends, so
// that nothing lands in the system's temporary folder. Made after InitGoogleTest, before the
// application; nothing when the program only lists its cases.

#include <string>

namespace tarn::test {

class RunFolders {
 public:
  explicit RunFolders(const char* argv0);
  ~RunFolders();
  RunFolders(const RunFolders&) = delete;
  RunFolders& operator=(const RunFolders&) = delete;
  // The private temporary folder (empty when the program only lists its cases).
  const std::string& temp() const { return temp_; }

 private:
  std::string temp_;
};

}  // namespace tarn::test

#include "text/FolderWalk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "support/TempDir.h"

namespace larkspan::text {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::WriteBytes;

// Where on the stack each file is handed over.
class StackDepthRecorder : public FolderWalkVisitor {
 public:
  void OnFile(const fs::path& path, const fs::path&, FileKind, FileIdentity) override {
    volatile char probe = 0;
    addresses[path.filename().string()] = reinterpret_cast<std::uintptr_t>(&probe);
  }
  void OnFolderAbove(const fs::path&) override {}
  std::map<std::string, std::uintptr_t> addresses;
};

// Trees tens of thousands of levels deep can be made (by relative opens on POSIX systems, and
// within Windows' 32,767-character paths): a walk that took a call per level ran out of stack
// there and crashed the program.
TEST(FolderWalk, TakesNoMoreStackForADeeperFolder) {
  constexpr int kLevels = 40;
  TempDir dir;
  fs::path bottom = dir.path();
  for (int level = 0; level < kLevels; ++level) bottom /= "d";
  WriteBytes(bottom / "bottom.txt", "");
  WriteBytes(dir / "top.txt", "");
  StackDepthRecorder recorder;
  FolderWalk().Walk(dir.path(), recorder);
  ASSERT_EQ(recorder.addresses.size(), 2u);
  const std::uintptr_t top = recorder.addresses["top.txt"];
  const std::uintptr_t deep = recorder.addresses["bottom.txt"];
  const std::uintptr_t grown = top > deep ? top - deep : deep - top;
  EXPECT_LT(grown, 256u) << "the stack grew by " << grown << " bytes over " << kLevels << " levels";
}

}  // namespace
}  // namespace larkspan::text

// The OBJ export of a whole archive made of any bytes, with and without the
// coordinate correction. Refusals are exceptions; anything else is a fault,
// and so is an export on three threads that writes other text or ends
// otherwise than on one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "meshpull/export_obj.h"
#include "platform/exceptions.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The text, then how the export ended.
std::string ExportText(File& file, const MeshScan& scan, bool correct, int jobs) {
  std::string text;
  try {
    WriteObj(
        file, scan.meshes, correct, [&](const char* d, std::size_t n) { text.append(d, n); }, {},
        ObjOptions{.jobs = jobs});
    text += "\ndone";
  } catch (const Exception& e) {
    text += "\n" + e.Message();
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  File file = MemoryFile(data, size);
  const MeshScan scan = ScanArchive(file);
  for (bool correct : {false, true})
    if (ExportText(file, scan, correct, 1) != ExportText(file, scan, correct, 3)) std::abort();
  return 0;
}

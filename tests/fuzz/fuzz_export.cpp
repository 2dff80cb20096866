// The OBJ export of a whole archive made of any bytes, with and without the
// coordinate correction. Refusals are exceptions; anything else is a fault.
#include <cstdint>

#include "meshpull/export_obj.h"
#include "platform/exceptions.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  File file = MemoryFile(data, size);
  const MeshScan scan = ScanArchive(file);
  for (bool correct : {false, true}) {
    std::size_t bytes = 0;
    try {
      WriteObj(file, scan.meshes, correct, [&](const char*, std::size_t n) { bytes += n; });
    } catch (const Exception&) {
    }
  }
  return 0;
}

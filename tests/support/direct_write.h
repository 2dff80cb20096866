// The stream every direct-write test sends through an AtomicFileWriter whose
// target is no regular file (a device, FIFO, socket or named pipe): one call
// each of Write, WriteZeros and CopyFrom, so every way of writing is seen.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "fixtures/archive_bytes.h"
#include "platform/file.h"

struct DirectWriteSample {
  fixture::Bytes source = fixture::patternBytes(300000, 3);  // the file CopyFrom reads
  // "abc", 70,000 zero bytes, then 250,000 bytes of the source from byte 10 on.
  fixture::Bytes Expected() const {
    fixture::Bytes expected(3 + 70000 + 250000, 0);
    std::copy_n("abc", 3, expected.begin());
    std::copy_n(source.begin() + 10, 250000, expected.begin() + 70003);
    return expected;
  }
  // Writes the sample into target, which must be written directly (no
  // temporary file), reading the source's bytes from sourcePath.
  static void WriteInto(const std::string& target, const std::string& sourcePath) {
    File source = File::Open(sourcePath, File::Mode::Read);
    AtomicFileWriter writer(target);
    EXPECT_TRUE(writer.Direct());
    EXPECT_EQ(writer.TemporaryPath(), "");
    writer.Write("abc", 3);
    writer.WriteZeros(70000);
    writer.CopyFrom(source, 10, 250000);
    writer.Commit();
  }
};

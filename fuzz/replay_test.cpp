// Runs a fuzz target's entry point over every file of its committed seed corpus, as a plain
// test program: the properties the fuzzer checks hold on the seeds in every build.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(CorpusReplay, EverySeedPassesTheTargetsChecks) {
  std::size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QM_CORPUS)) {
    if (!entry.is_regular_file()) continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(LLVMFuzzerTestOneInput(data.data(), data.size()), 0);
    ++seeds;
  }
  EXPECT_GT(seeds, 0u) << "no seeds in " << QM_CORPUS;
}

}  // namespace

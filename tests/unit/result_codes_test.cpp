// The exit status is the result code: the full 32-bit form on Windows, its
// low 8 bits on Linux, where the codes must still tell each other apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "base/result_codes.h"

namespace krv {
namespace {

struct CodeForm {
  Result code;
  std::uint32_t windowsForm;
};

const CodeForm kCodes[] = {
    {kResultOk, 0x00000000u},           {kResultBadParams, 0xFFFFD120u},
    {kResultOutOfMemory, 0xFFFFD121u},  {kResultBufferTooSmall, 0xFFFFD122u},
    {kResultFileExists, 0xFFFFD128u},   {kResultCantCreateFile, 0xFFFFD129u},
    {kResultUserCancel, 0xFFFFD12Du},   {kResultOptionNext, 0xFFFFD130u},
    {kResultNoMoreArgs, 0xFFFFD136u},   {kResultBadPassphrase, 0xFFFFD314u},
};

TEST(ResultCodes, ThirtyTwoBitFormsAndDistinctLowBytes) {
  std::set<unsigned> lowBytes;
  for (const CodeForm& c : kCodes) {
    EXPECT_EQ(static_cast<std::uint32_t>(c.code), c.windowsForm) << c.code;
    EXPECT_TRUE(IsKnownResult(c.code));
    lowBytes.insert(c.windowsForm & 0xFFu);
  }
  EXPECT_EQ(lowBytes.size(), sizeof kCodes / sizeof kCodes[0]);
  EXPECT_FALSE(IsKnownResult(-1));
}

}  // namespace
}  // namespace krv

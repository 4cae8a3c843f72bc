// Every cipher, mode and kind of output through the tasks: what an encrypt
// task writes, the container module's reader takes as valid and restores, and
// the decrypt task restores byte for byte.
#include "TaskCases.h"

#include <gtest/gtest.h>

namespace {

using namespace testutil;

class TaskRoundTrip : public TaskFixture, public ::testing::WithParamInterface<TTaskCase> {};

TEST_P(TaskRoundTrip, WhatATaskWritesIsValidAndComesBackWhole)
{
    const TTaskCase& c = GetParam();
    OptAlgorithm = static_cast<std::uint8_t>(c.Algorithm);
    OptCipherMode = static_cast<std::uint8_t>(c.Mode);
    OptIncludePass = c.PasswordCheck;
    OptIncludeCRC = c.Crc;
    // Three chunks, the last one partial; a repeating text compresses.
    Bytes input(70000);
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<std::uint8_t>("kravelo round trip "[i % 19] + (i / 4096));
    const std::string out = Work(IsSfx(c.Kind) ? "out.exe" : "out.kre");
    Encrypt(c.Kind, input, out, "pass word");
    ASSERT_EQ(LastLog(), "Encryption OK >> " + Work("input.bin"));
    EXPECT_TRUE(Seam->Calls.empty());
    EXPECT_EQ(Password(), "");
    ExpectIdle();

    const Bytes file = ReadBytes(out);
    kit::TReadOptions ro;
    ro.Sfx = IsSfx(c.Kind);
    const kit::TReadResult r = kit::Read(file, "pass word", ro);
    ASSERT_EQ(r.Fault, kre::TContainerFault::None) << kre::FaultName(r.Fault);
    EXPECT_EQ(r.Output, input);
    const kre::TContainerHeader& h = r.Info.Header;
    EXPECT_EQ(h.CipherId, kre::CipherIds[c.Algorithm]);
    EXPECT_EQ(h.Mode, static_cast<std::uint32_t>(c.Mode));
    EXPECT_EQ(h.OrigName, "input.bin");
    EXPECT_EQ(h.IsCompressed, IsCompressed(c.Kind));
    EXPECT_EQ(h.HasPasswordCheck, IsCompressed(c.Kind) || c.PasswordCheck);
    EXPECT_EQ(h.HasCrc, c.Crc);
    EXPECT_EQ(h.Crc32, c.Crc ? kit::Crc32Of(input) : 0u);
    if (IsSfx(c.Kind)) {
        const Bytes module = StandInModule();
        ASSERT_GT(file.size(), module.size());
        EXPECT_TRUE(std::equal(module.begin(), module.end(), file.begin()));
        EXPECT_EQ(r.Info.Span.HeaderPos, static_cast<std::int64_t>(module.size()));
        return;  // the extractor restores it, not the main program
    }
    if (!IsCompressed(c.Kind)) {
        EXPECT_EQ(file.size(), 296 + input.size());
    }

    TempDir into;
    Decrypt(out, into.Path(), "pass word");
    ASSERT_EQ(LastLog(), "Decryption OK >> " + out);
    EXPECT_EQ(ReadBytes(into / "input.bin"), input);
    EXPECT_EQ(FolderNames(into.Path()), std::vector<std::string>{"input.bin"});
    EXPECT_TRUE(Seam->Calls.empty());
    ExpectIdle();
}

INSTANTIATE_TEST_SUITE_P(AllOptions, TaskRoundTrip, ::testing::ValuesIn(AllTaskCases()),
                         [](const ::testing::TestParamInfo<TTaskCase>& i) { return TaskCaseName(i.param); });

}  // namespace

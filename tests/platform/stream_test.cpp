#include "Classes.h"
#include "FileLimit.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testutil::TempDir;

TEST(FileStream, ModesAndFailures)
{
    TempDir dir;
    const std::string f = dir / "data.bin";
    EXPECT_THROW((TFileStream(f, fmOpenRead)), EFOpenError);
    EXPECT_THROW((TFileStream(f, fmOpenReadWrite | fmShareExclusive)), EFOpenError);
    try {
        TFileStream s(dir / "none/x", fmCreate);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_NE(std::string(e.what()).find(dir / "none/x"), std::string::npos) << e.what();
    }
    EXPECT_THROW((TFileStream(dir.Path(), fmOpenRead)), EFOpenError);  // a folder

    {
        TFileStream s(f, fmCreate);
        EXPECT_EQ(s.Write("hello world", 11), 11);
        EXPECT_EQ(s.Size(), 11);
    }
    {
        TFileStream s(f, fmOpenReadWrite | fmShareDenyWrite);
        EXPECT_EQ(s.Seek(-5, TSeekOrigin::soEnd), 6);
        char buf[16] {};
        EXPECT_EQ(s.Read(buf, 16), 5);  // the count moved
        EXPECT_STREQ(buf, "world");
        EXPECT_EQ(s.Seek(-11, TSeekOrigin::soCurrent), 0);
        EXPECT_EQ(s.Write("J", 1), 1);
        EXPECT_EQ(s.Position(), 1);
    }
    {
        TFileStream s(f, fmOpenRead | fmShareDenyNone);
        char buf[4] {};
        EXPECT_EQ(s.Read(buf, 3), 3);
        EXPECT_EQ(std::string(buf), "Jel");
        EXPECT_EQ(s.Write("x", 1), 0);  // opened for reading
    }
    {
        TFileStream s(f, fmCreate);  // an existing file is emptied
        EXPECT_EQ(s.Size(), 0);
    }
}

TEST(FileStream, SixtyFourBitPositions)
{
    TempDir dir;
    TFileStream s(dir / "big.bin", fmCreate);
    const std::int64_t far = (std::int64_t {5} << 30) + 7;  // past 4 GiB, sparse
    ASSERT_EQ(s.Seek(far, TSeekOrigin::soBeginning), far);
    ASSERT_EQ(s.Write("z", 1), 1);
    EXPECT_EQ(s.Size(), far + 1);
    EXPECT_EQ(s.Seek(-1, TSeekOrigin::soEnd), far);
    char c = 0;
    EXPECT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(c, 'z');
}

TEST(FileStream, ShortWriteOnAFullFileSystemReturnsTheShortCountAndItsCause)
{
    TempDir dir;
    const std::string f = dir / "full.bin";
    // A file-size limit stands in for a full disk, in a child of its own.
    const int code = testutil::InChildWithFileLimit(1000, [&] {
        std::vector<char> data(4096, 'x');
        TFileStream s(f, fmCreate);
        if (s.Write(data.data(), 4096) != 1000)
            return 1;
        if (s.LastError() != EFBIG)
            return 5;
        if (s.Write(data.data(), 10) != 0 || s.LastError() != EFBIG)
            return 2;
        if (s.Write(data.data(), 0) != 0 || s.LastError() != 0)
            return 6;  // a call that moved all it was asked says no cause
        try {
            s.WriteBuffer(data.data(), 10);
            return 3;  // must raise
        } catch (const EWriteError&) {
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testutil::ReadText(f).size(), 1000u);
}

TEST(FileStream, AFailedReadSaysWhyAndTheEndOfTheFileSaysNothing)
{
    TempDir dir;
    testutil::WriteText(dir / "a", "abc");
    char buf[10];
    TFileStream r(dir / "a", fmOpenRead);
    EXPECT_EQ(r.Read(buf, 10), 3);
    EXPECT_EQ(r.LastError(), 0);
    TFileStream w(dir / "a", fmOpenWrite);
    EXPECT_EQ(w.Read(buf, 10), 0);
    EXPECT_EQ(w.LastError(), EBADF);
    TMemoryStream m;
    EXPECT_EQ(m.Read(buf, 10), 0);
    EXPECT_EQ(m.LastError(), 0);
}

TEST(Streams, CopyFrom)
{
    TMemoryStream src;
    std::vector<std::uint8_t> data(200000);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7);
    src.WriteBuffer(data.data(), static_cast<std::int32_t>(data.size()));

    TMemoryStream all;
    EXPECT_EQ(all.CopyFrom(&src, 0), 200000);  // 0: the whole source from its start
    EXPECT_EQ(all.Bytes(), data);

    src.SetPosition(100);
    TMemoryStream part;
    EXPECT_EQ(part.CopyFrom(&src, 1000), 1000);
    EXPECT_TRUE(std::equal(part.Bytes().begin(), part.Bytes().end(), data.begin() + 100));

    src.SetPosition(199990);
    EXPECT_THROW(part.CopyFrom(&src, 11), EReadError);  // the source holds 10 more
    EXPECT_EQ(part.CopyFrom(&src, -5), 0);
}

namespace {
// Runs Body in a child that an alarm ends: an open that blocks fails the test
// instead of hanging the suite. The child's exit code, 99 for a timeout.
int InChildWithin(int Seconds, int (*Body)(const std::string&), const std::string& Arg)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGALRM, [](int) { ::_exit(99); });
        ::alarm(static_cast<unsigned>(Seconds));
        ::_exit(Body(Arg));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}
}  // namespace

TEST(FileStream, AFifoOrDeviceIsRefusedAtOnceNamingTheFile)
{
    TempDir dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No writer ever comes: a blocking open would wait for good.
    const int code = InChildWithin(10, [](const std::string& F) {
        for (const std::uint16_t mode : {fmOpenRead, std::uint16_t(fmOpenRead | fmShareDenyNone), fmOpenReadWrite, fmOpenWrite}) {
            try {
                TFileStream s(F, mode);
                return 1;
            } catch (const EFOpenError& e) {
                const std::string what = e.what();
                // Write-only, the open fails at once for want of a reader.
                if (what.find(F) == std::string::npos ||
                    (mode != fmOpenWrite && what.find("Not a regular file") == std::string::npos))
                    return 2;
            }
        }
        std::string contents;
        return LoadFileContents(F, contents) ? 3 : 0;
    }, fifo);
    EXPECT_EQ(code, 0) << (code == 99 ? "an open blocked on the FIFO" : "wrong outcome");
    // A device is no regular file either; the flag is cleared on a real file.
    EXPECT_THROW(TFileStream("/dev/zero", fmOpenRead), EFOpenError);
    testutil::WriteText(dir / "f", "abc");
    TFileStream s(dir / "f", fmOpenRead);
    EXPECT_EQ(::fcntl(s.Handle(), F_GETFL) & O_NONBLOCK, 0);
}

// Proves the build settings that every other test relies on.
#include <gtest/gtest.h>
#include "support/CpuImage.h"
#include "support/TestPaths.h"

#include <windows.h>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

TEST(BuildSetup, FloatMathIsSseAndUnaffectedByX87Precision)
{
#if !defined(__SSE2_MATH__)
    FAIL() << "floating point must be compiled for SSE2 (-msse2 -mfpmath=sse)";
#endif
    // Drop x87 to 24-bit precision as a device made without FPU_PRESERVE does; double maths must not change.
    unsigned int old = 0;
    // A zero mask changes nothing and only reads the current control word, which the last call
    // needs for restoring.
    _controlfp_s(&old, 0, 0);
    volatile double third = 1.0 / 3.0;
    unsigned int ignored = 0;
    _controlfp_s(&ignored, _PC_24, _MCW_PC);
    volatile double thirdLow = 1.0 / 3.0;
    // The precision bits go back before the check, so later tests in this process run with the
    // setting they started with.
    _controlfp_s(&ignored, old, _MCW_PC);
    EXPECT_EQ(third, thirdLow);
}

TEST(BuildSetup, PngWriterWritesAReadableFile)
{
    testsupport::CpuImage image;
    image.width = 3;
    image.height = 2;
    image.pixels = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0x00000000, 0xFF123456};
    std::wstring path = testsupport::FailureImageDir() + L"png_writer_check.png";
    ASSERT_TRUE(testsupport::WritePng(image, path));
    std::ifstream in(path.c_str(), std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 8 bytes of PNG signature, 25 of the IHDR chunk (13 of data plus 12 of length, type and CRC)
    // and 12 of an empty IEND make 45; a longer file holds something more. The assert also guards
    // the indexing below.
    ASSERT_GT(bytes.size(), 8u + 25u + 12u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(bytes[2], 'N');
    EXPECT_EQ(bytes[3], 'G');
    // Windows would refuse to delete the file while this stream still holds it open.
    in.close();
    DeleteFileW(path.c_str());
}

TEST(BuildSetup, FixturesArePresent)
{
    for (const wchar_t* name : {L"tone.wav", L"tone.mp3"}) {
        DWORD attr = GetFileAttributesW(testsupport::FixturePath(name).c_str());
        EXPECT_NE(attr, INVALID_FILE_ATTRIBUTES) << "missing fixture";
    }
}

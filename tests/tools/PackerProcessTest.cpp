/*
 * Starts fxpack.exe as a child process on files in a temporary directory and checks its exit code,
 * its printed text and the files it leaves. RunPacker joins both output streams into one string.
 * The tests expect 0 and silence for a good input, and 1, a message naming the file and no output
 * file for a bad or absent one.
 */
#include "EffectTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

struct PackerRun {
    // Stays at this value when the child never started, which matches neither the 0 nor the 1 the
    // tests expect.
    DWORD exitCode = 0xFFFFFFFF;
    std::string output; // stdout and stderr
};

// Runs the packer program as a child process and collects what it prints.
PackerRun RunPacker(const std::wstring& input, const std::wstring& output)
{
    PackerRun run;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return run;
    // The pipe was created with both ends inheritable; the child needs only the writing one.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    std::wstring exe = testsupport::ProgramDir() + L"..\\tools\\fxpack.exe";
    std::wstring command = L"\"" + exe + L"\" \"" + input + L"\" \"" + output + L"\"";
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own writable buffer.
    BOOL started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The read loop ends only when every writing handle is closed. With this copy open, ReadFile
    // would wait on after the child had exited.
    CloseHandle(writeEnd);
    if (started) {
        char buffer[512];
        DWORD got = 0;
        // The pipe is emptied before the wait, since a child that filled it would block in its
        // write and not exit.
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
            run.output.append(buffer, got);
        // The pipe can close shortly before the process ends, so the exit code is read after this
        // wait.
        WaitForSingleObject(pi.hProcess, 30000);
        GetExitCodeProcess(pi.hProcess, &run.exitCode);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(readEnd);
    return run;
}

bool WriteText(const std::wstring& path, const std::string& text)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
    CloseHandle(h);
    return ok;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

class PackerProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps test programs running at the same time out of each other's files.
        dir_ = std::wstring(temp) + L"fxpack-test-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(dir_.c_str(), nullptr);
    }
    void TearDown() override
    {
        // RemoveDirectoryW removes only an empty directory, so a file name new to the tests has to
        // be added to this list.
        for (const wchar_t* name : {L"good.fx", L"good.fxo", L"bad.fx", L"bad.fxo", L"bad.fxo.tmp"})
            DeleteFileW((dir_ + name).c_str());
        RemoveDirectoryW(dir_.c_str());
    }
    std::wstring dir_;
};

TEST_F(PackerProcessTest, GoodInputWritesTheCompiledEffect)
{
    ASSERT_TRUE(WriteText(dir_ + L"good.fx", "texture T;\ntechnique Main { pass P { Texture[0] = <T>; } }\n"));
    PackerRun run = RunPacker(dir_ + L"good.fx", dir_ + L"good.fxo");
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_EQ(run.output, "");
    std::vector<uint8_t> bytes = fxtest::ReadBytes(dir_ + L"good.fxo");
    // Fatal, because the bytes are indexed below.
    ASSERT_GE(bytes.size(), 8u);
    // The tag is stored low byte first.
    EXPECT_EQ(bytes[0], 0x01); // fx_2_0 tag 0xFEFF0901
    EXPECT_EQ(bytes[1], 0x09);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xFE);
}

TEST_F(PackerProcessTest, BadInputFailsWithFileAndLineAndLeavesNoOutput)
{
    const std::wstring output = dir_ + L"bad.fxo";
    // With an old file in place, its absence afterwards shows that a failed run removes the
    // output, not merely that it writes none.
    ASSERT_TRUE(WriteText(output, "stale output of an earlier build"));
    // The unknown value stands on the fifth line of this text, the number the message must carry.
    ASSERT_TRUE(WriteText(dir_ + L"bad.fx", "float4 Color;\n\ntechnique T\n{\n    pass P { SrcBlend = Sideways; }\n}\n"));
    PackerRun run = RunPacker(dir_ + L"bad.fx", output);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.output.find("bad.fx:5: error: unknown value 'Sideways' for SrcBlend"), std::string::npos)
        << run.output;
    EXPECT_FALSE(Exists(output));
    EXPECT_FALSE(Exists(output + L".tmp"));
}

TEST_F(PackerProcessTest, MissingInputFailsWithoutOutput)
{
    // The output borrows the name bad.fxo, which TearDown already deletes should the packer write
    // it.
    PackerRun run = RunPacker(dir_ + L"absent.fx", dir_ + L"bad.fxo");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.output.find("absent.fx: error: cannot read the file"), std::string::npos) << run.output;
    EXPECT_FALSE(Exists(dir_ + L"bad.fxo"));
}

} // namespace

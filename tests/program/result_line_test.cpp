// The report line for each completion code.
#include <cstdio>

#include <gtest/gtest.h>

#include "netware/password_change.h"
#include "netware/text.h"

namespace {

// These tests call the text functions directly, with no program or network running. A table of
// completion codes is put through ResultLine with the server name "FS1", and two plain tests cover
// the upper-casing and trimming helpers.
struct CodeCase {
    NWCCODE code;
    const char* line;
};

void PrintTo(const CodeCase& c, std::ostream* os) {
    *os << "code " << c.code;
}

class ResultLines : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ResultLines, LowByteChoosesTheLine) {
    EXPECT_EQ(ResultLine(GetParam().code, "FS1"), GetParam().line);
}

// The high byte makes no difference to a server's code: 0x00D8 and 0x89D8 give the same line. A
// low byte without wording of its own is shown in decimal, so 0x8870 ends in 112 (0x70).
INSTANTIATE_TEST_SUITE_P(
    Codes, ResultLines,
    ::testing::Values(CodeCase{0x0000, "Password Changed on FS1"}, CodeCase{0x8900, "Password Changed on FS1"},
                      CodeCase{0x00D7, "Password Already Used on FS1"},
                      CodeCase{0x00D8, "Password Too Short on FS1"}, CodeCase{0x89D8, "Password Too Short on FS1"},
                      CodeCase{0x00F0, "Wildcard's Are Invalid on FS1"},
                      CodeCase{0x00F8, "You Do Not Have Proper Access on FS1"},
                      CodeCase{0x00FC, "User Is Not Valid on FS1"}, CodeCase{0x00FE, "Bindery Is Locked on FS1"},
                      CodeCase{0x00FF, "Invalid Password on FS1"},
                      CodeCase{0x00DE, "Old Password is Incorrect on FS1 222"},
                      CodeCase{0x0001, "Old Password is Incorrect on FS1 1"},
                      CodeCase{0x8870, "Old Password is Incorrect on FS1 112"},
                      // The library's own codes count whole, not by their low byte.
                      CodeCase{NWE_OUTCOME_UNKNOWN, "Password May Have Changed on FS1"},
                      CodeCase{NWE_PASSWORD_TOO_SIMPLE, "Password Too Simple on FS1"},
                      CodeCase{NWE_PASSWORD_NOT_ACCEPTED, "Password Not Accepted on FS1"},
                      CodeCase{0x89D9, "Old Password is Incorrect on FS1 217"}),
    [](const auto& info) {
        // "Code", four hex digits and the closing null take 9 of the 16 bytes.
        char name[16];
        std::snprintf(name, sizeof name, "Code%04X", info.param.code);
        return std::string(name);
    });

// 0xE0 becomes 0xC0, while neighbours outside the ranges, such as '{', 0xB5 and 0xFF, must stay as
// they are.
TEST(UpperCase, LettersAndTheUpperLatin1RangeLoseBit0x20) {
    struct {
        unsigned char in, out;
    } cases[] = {{'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'0', '0'},   {' ', ' '},   {'{', '{'},  {0x60, 0x60},
                 {0xE0, 0xC0}, {0xF7, 0xD7}, {0xFE, 0xDE}, {0xFF, 0xFF}, {0xDF, 0xDF}, {0xB5, 0xB5}};
    // Where char is signed, 0xC0 would compare as -64, so the result is cast back to unsigned char
    // first.
    for (auto c : cases)
        EXPECT_EQ(static_cast<unsigned char>(UpperCaseByte(static_cast<char>(c.in))), c.out) << int(c.in);
}

// A tab is not a blank here: it stays, and it shields whatever follows it.
TEST(TrimBlanks, OnlyBlanksAtTheEndsGo) {
    EXPECT_EQ(TrimBlanks("  GUEST  "), "GUEST");
    EXPECT_EQ(TrimBlanks("\tGUEST "), "\tGUEST");
    EXPECT_EQ(TrimBlanks("    "), "");
    EXPECT_EQ(TrimBlanks("A B"), "A B");
}

}   // namespace

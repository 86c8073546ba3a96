// Picture buttons: the ButtonFace text, the painter on screen, and the faces
// following the focus.
#include <gtest/gtest.h>

#include <win16_host.h>

#include "app/state.h"
#include "program_fixture.h"
#include "ui/button_faces.h"

namespace {

// One pair of picture handles and the exact text expected for it. The handles are 16-bit and
// unsigned, so values from 32768 up are legal and are the ones the signed text has to wrap.
struct FaceCase {
    HBITMAP first, second;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FaceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FaceCase& c, std::ostream* os) {
    *os << c.first << "," << c.second;
}

class ButtonFaceText : public ::testing::TestWithParam<FaceCase> {};

// Checks the round trip. The text holds each handle as a signed 16-bit number, so 32768 is written
// as -32768 and 65535 as -1, and FaceHandle must turn these back into the unsigned handle. Its
// second argument picks the number: false the one before the comma, true the one after.
TEST_P(ButtonFaceText, WritesSignedNumbersAndReadsBackTheHandles) {
    const FaceCase& c = GetParam();
    FaceText face = FormatButtonFace(c.first, c.second);
    EXPECT_STREQ(face.data(), c.text);
    EXPECT_EQ(FaceHandle(face.data(), false), c.first);
    EXPECT_EQ(FaceHandle(face.data(), true), c.second);
}

// The values sit on both sides of the sign change: 32767 is the last handle written without a
// minus, 32768 the first with one. Each appears in a first or a second place, so both numbers of
// the text are tried.
INSTANTIATE_TEST_SUITE_P(Handles, ButtonFaceText,
                         ::testing::Values(FaceCase{0, 0, "0,0,,,&+"}, FaceCase{804, 836, "804,836,,,&+"},
                                           FaceCase{32767, 1, "32767,1,,,&+"},
                                           FaceCase{32768, 65535, "-32768,-1,,,&+"},
                                           FaceCase{65535, 32768, "-1,-32768,,,&+"}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants each one unique. The handles joined by an
                             // underscore (804_836) meet that, while the face text with its commas
                             // would not.
                             return std::to_string(info.param.first) + "_" + std::to_string(info.param.second);
                         });

// A face with one picture has no comma, and FaceHandle then gives the same handle for either
// state.
TEST(ButtonFaceText, OnePictureFaceServesBothStates) {
    FaceText face = FormatButtonFace(836);
    EXPECT_STREQ(face.data(), "836");
    EXPECT_EQ(FaceHandle(face.data(), false), 836);
    EXPECT_EQ(FaceHandle(face.data(), true), 836);
    // Wraps like the two-picture form: 40000 - 65536 = -25536.
    EXPECT_STREQ(FormatButtonFace(40000).data(), "-25536");
}

TEST(ButtonFaceText, TextsThatAreNotFacesGiveNoPicture) {
    // A number has to start at the first character with a digit or a minus. A leading blank, comma
    // or plus gives 0, even when digits follow.
    for (const char* text : {"", "abc", " 804,836", ",804", "+804", "Change"})
        EXPECT_EQ(FaceHandle(text, false), 0) << '"' << text << '"';
    EXPECT_EQ(FaceHandle("804,x", true), 0);   // no digit after the comma
    EXPECT_EQ(FaceHandle("-", false), 0);
    // Reading stops at the first character that is not a digit and keeps what came before it.
    EXPECT_EQ(FaceHandle("12abc", false), 12);
}

// On-screen pixels of a button compared with a picture of the program.
bool button_shows(Script& s, WORD id, const char* picture) {
    HWND button = s.control(id);
    RECT r;
    // Screen coordinates, which s.pixel is given below.
    GetWindowRect(button, &r);
    HBITMAP bitmap = LoadBitmap(GetModuleInstance(), picture);
    HDC memory = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // SelectObject returns 0 when the bitmap could not be loaded. The comparison is then skipped
    // and the answer is false, so a missing picture never counts as shown.
    bool same = old != 0;
    for (int y = 0; same && y < 39; ++y)
        for (int x = 0; same && x < 63; ++x)
            same = GetPixel(memory, x, y) == s.pixel(r.left + x, r.top + y);
    // The bitmap has to leave the memory context before it is deleted, since GDI does not delete a
    // bitmap that is still selected.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    return same;
}

Step Expect(WORD id, const char* picture, const std::string& when) {
    // The step runs after Expect has returned, so it captures by value. For the picture only the
    // pointer is copied, so the name must outlive the run, as a string literal does.
    return [=](Script& s) {
        s.check(button_shows(s, id, picture), when + ": button " + std::to_string(id) + " shows " + picture);
    };
}

TEST_F(DemoNetworkTest, ButtonsShowTheirPicturesForEachState) {
    RunResult run = RunProgram(
        options(), {Then(Then(Expect(200, "chg", "at start"), Expect(201, "don", "at start")),
                         Expect(202, "hlp", "at start")),
                    [](Script& s) { s.press(s.control(200)); }, Expect(200, "chg1", "held down"),
                    [](Script& s) {
                        // The mouse button stays down from the step before. Off the button, Change
                        // drops its pressed picture but keeps the focus.
                        POINT p = s.centre(s.main());
                        s.move_to(p.x - 200, p.y - 100);
                    },
                    // The press gave Change the focus, so it shows its focused face.
                    Expect(200, "chg2", "moved off while held"), [](Script& s) { s.release_at(10, 10); },
                    [](Script& s) {
                        SetFocus(s.control(201));
                        PostMessage(s.main(), WM_NULL, 0, 0);
                    },
                    Then(Expect(201, "don2", "Done focused"), Expect(200, "chg", "Done focused")),
                    [](Script& s) { s.press(s.control(201)); }, Expect(201, "don1", "Done held down"),
                    [](Script& s) {
                        // A focus-only redraw leaves the pixels alone.
                        DRAWITEMSTRUCT item{
                            ODT_BUTTON,     201, 0, ODA_FOCUS, ODS_FOCUS, s.control(201), GetDC(s.control(201)),
                            {0, 0, 63, 39}, 0};
                        // Calls the painter directly with ODA_FOCUS as the only action, while Done
                        // is still held down.
                        FacePainter(&item);
                        ReleaseDC(s.control(201), item.hDC);
                        // Let go away from Done, because a release over it would be a click and
                        // end the program before the next check.
                        s.release_at(10, 10);
                    },
                    Expect(201, "don2", "after a focus-only redraw"), [](Script& s) { s.key(VK_ESCAPE); }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.exit_status, 0);
}

// A change started with Enter shows the pressed picture while it runs. When
// the program goes on ("Try Again" puts the focus in the old-password field),
// the button keeps the one-picture face of its released picture until the
// focus next moves to it, to DoneButton or to the retype field.
TEST_F(DemoNetworkTest, ChangeStartedWithEnterShowsPressedThenReleasedPicture) {
    RunResult run = RunProgram(
        options(),
        {[](Script& s) {
             // A wrong old password makes the change fail, which brings up the alert with Try
             // Again that the next step needs.
             s.type("wrong");
             s.key(VK_TAB);
             s.type("newpass1");
             s.key(VK_TAB);
             s.type("newpass1");
             s.key(VK_RETURN);
         },
         [](Script& s) {
             s.check(s.alert().caption_text() == "OK | Try Again", "a failed change: " + s.alert().text());
             // Has to come before the alert is answered, as the change is still running until
             // then.
             s.check(button_shows(s, 200, "chg1"), "pressed picture while the change runs");
             s.click_alert_button(2);
         },
         [](Script& s) {
             s.note("face", s.text(s.control(200)));
             s.note("focus", s.focus());
             s.check(button_shows(s, 200, "chg"), "released picture after the change");
             s.check(button_shows(s, 201, "don"), "Done's normal picture");
             s.key(VK_TAB);   // Old -> New: no face changes
         },
         [](Script& s) {
             // The comma tells the two forms apart: "804,836,,,&+" has a picture for each state,
             // "804" the same one for both.
             s.check(s.text(s.control(200)).find(',') == std::string::npos, "still the one-picture face");
             s.key(VK_TAB);   // New -> Retype: the full face again
         },
         [](Script& s) {
             s.check(s.text(s.control(200)).find(',') != std::string::npos,
                     "a full face once Retype has the focus");
             s.key(VK_ESCAPE);
         }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("focus"), "OldPasswordEdit");
    EXPECT_EQ(run.first("face").find(','), std::string::npos) << run.first("face");
    EXPECT_EQ(run.exit_status, 0);
}

// Which picture each button shows as the focus moves, following the rule:
// only moves to the buttons and their Tab neighbours change faces.
TEST_F(DemoNetworkTest, FacesFollowTheFocus) {
    // Tab goes round Old, New, Retype, Change, Done and back to Old. Change's neighbours are
    // therefore Retype and Done, and Done's are Change and Old. New and the list (602) are
    // neighbours of neither, so after a click there Change still shows chg2 without having the
    // focus.
    RunResult run = RunProgram(
        options(),
        {[](Script& s) { s.shift_key(VK_TAB); },   // Old -> Done
         Then(Expect(201, "don2", "Done focused"), Expect(200, "chg", "Done focused")),
         [](Script& s) { s.shift_key(VK_TAB); },   // Done -> Change
         Then(Expect(200, "chg2", "Change focused"), Expect(201, "don", "Change focused")),
         [](Script& s) { s.click(s.control(102)); },   // the mouse straight into New
         Expect(200, "chg2", "Change keeps its focused face"), [](Script& s) { s.click(s.control(602)); },
         Expect(200, "chg2", "still, after a click on the list"), [](Script& s) { s.click(s.control(103)); },
         Expect(200, "chg", "Retype focused"), [](Script& s) { s.key(VK_TAB); },          // Retype -> Change
         Expect(200, "chg2", "Change focused again"), [](Script& s) { s.key(VK_TAB); },   // Change -> Done
         Then(Expect(200, "chg", "Done focused"), Expect(201, "don2", "Done focused")),
         [](Script& s) { s.key(VK_TAB); },   // Done -> Old
         Then(Expect(201, "don", "Old focused"), Expect(202, "hlp", "Help never changes")), Keys({VK_ESCAPE})});
    ExpectNoFailures(run);
    EXPECT_EQ(run.exit_status, 0);
}

TEST_F(DemoNetworkTest, HandlesOfHalfTheRangeStillPaint) {
    RunOptions o = options();
    // 0x8000 is 32768, the first handle written with a minus. Handles given out from here on make
    // the face text negative, which the check of its first character confirms.
    o.next_gdi_handle = 0x8000;
    RunResult run = RunProgram(
        o, {[](Script& s) {
                s.note("face", s.text(s.control(201)));
                s.check(button_shows(s, 201, "don"), "Done shows its picture");
            },
            [](Script& s) { s.shift_key(VK_TAB); }, Expect(201, "don2", "Done focused"), Keys({VK_ESCAPE})});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("face").substr(0, 1), "-");
}

TEST_F(DemoNetworkTest, WithoutPicturesButtonsDrawNothingButStillWork) {
    RunOptions o = options();
    // With no pictures to load both handles are 0, and the face keeps its full form as "0,0,,,&+".
    o.resources = false;
    RunResult run = RunProgram(o, {[](Script& s) {
                                       s.note("face", s.text(s.control(201)));
                                       RECT r;
                                       GetWindowRect(s.control(201), &r);
                                       // One pixel near the middle of the 63 by 39 face, noted
                                       // before the press and again during it. Equal values mean
                                       // the press drew nothing there.
                                       s.note("before", std::to_string(s.pixel(r.left + 30, r.top + 20)));
                                       s.press(s.control(201));
                                   },
                                   [](Script& s) {
                                       RECT r;
                                       GetWindowRect(s.control(201), &r);
                                       s.note("pressed", std::to_string(s.pixel(r.left + 30, r.top + 20)));
                                       POINT p = s.centre(s.control(201));
                                       // Released over Done, this is a full click and ends the
                                       // program, so the script needs no Escape step.
                                       s.release_at(p.x, p.y);
                                   }});
    ExpectNoFailures(run);
    EXPECT_EQ(run.first("face"), "0,0,,,&+");
    EXPECT_EQ(run.first("before"), run.first("pressed"));
    EXPECT_EQ(run.steps_run, 2);
    EXPECT_EQ(run.exit_status, 0);
}

}   // namespace

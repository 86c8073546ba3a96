// Button faces: loading the pictures, writing and reading ButtonFace texts,
// painting owner-drawn buttons from them, and following the focus.
#include "ui/button_faces.h"

#include <cstdio>

#include "app/state.h"

namespace {

// Load order, which is also the order of release.
constexpr std::array<const char*, kPictureCount> kPictureNames{"chg",  "chg1", "don", "don1",
                                                               "chg2", "don2", "hlp", "hlp1"};

// Handles below this are not pictures of ours (0 is a picture that never
// loaded).
constexpr HBITMAP kFirstRealHandle = 32;

// HBITMAP is unsigned, so a handle in the upper half of the 16-bit range becomes negative in the
// face text: 40000 is written as -25536. read_number turns it back into 40000.
int as_signed(HBITMAP handle) {
    return static_cast<std::int16_t>(handle);
}

// A minus sign has to count as a start, because handles above 32767 are written negative. A
// caption such as "Done" fails the test and is not taken for a face.
bool starts_number(char c) {
    return (c >= '0' && c <= '9') || c == '-';
}

// An optional "-", then digits; the first other character ends it. The
// arithmetic is 16-bit, so "-32768" gives the handle 32768.
HBITMAP read_number(std::string_view s) {
    size_t i = 0;
    bool negative = i < s.size() && s[i] == '-';
    if (negative) ++i;
    std::uint16_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = static_cast<std::uint16_t>(value * 10 + (s[i] - '0'));
    // The minus is applied in int and the cast wraps modulo 65536, so "-25536" gives 40000 again.
    return negative ? static_cast<HBITMAP>(-value) : value;
}

}   // namespace

// Two handles of six characters each plus the fixed tail make at most 18 characters, so the text
// fits FaceText with its NUL.
FaceText FormatButtonFace(HBITMAP first, HBITMAP second) {
    FaceText text{};
    std::snprintf(text.data(), text.size(), "%d,%d,,,&+", as_signed(first), as_signed(second));
    return text;
}

FaceText FormatButtonFace(HBITMAP only) {
    FaceText text{};
    std::snprintf(text.data(), text.size(), "%d", as_signed(only));
    return text;
}

// For "40,41,,,&+" the result is 40 when released and 41 when pressed. A one-picture face such as
// "40" has no comma, so it gives 40 in both states. The test for empty must come before face[0] is
// read.
HBITMAP FaceHandle(std::string_view face, bool pressed) {
    if (face.empty() || !starts_number(face[0])) return 0;
    if (pressed) {
        size_t comma = face.find(',');
        if (comma != std::string_view::npos) face.remove_prefix(comma + 1);
    }
    return read_number(face);
}

void SetButtonFace(HWND button, HBITMAP first, HBITMAP second) {
    SetWindowText(button, FormatButtonFace(first, second).data());
}

void SetButtonFace(HWND button, HBITMAP only) {
    SetWindowText(button, FormatButtonFace(only).data());
}

// Needs MainWindow and its three buttons to exist already, since the faces are written into their
// window texts. The pictures are loaded first because a face holds the handle numbers themselves.
void LoadButtonFaces() {
    for (int i = 0; i < kPictureCount; ++i)
        Pictures[i] = LoadBitmap(GetModuleInstance(), kPictureNames[i]);
    SetButtonFace(GetDlgItem(MainWindow, kChangeButtonId), Pictures[kChg], Pictures[kChg1]);
    SetButtonFace(GetDlgItem(MainWindow, kDoneButtonId), Pictures[kDon], Pictures[kDon1]);
    SetButtonFace(GetDlgItem(MainWindow, kHelpButtonId), Pictures[kHlp], Pictures[kHlp1]);
}

void FacePainter(const DRAWITEMSTRUCT* item) {
    if (item == nullptr || !IsWindow(MainWindow) || item->CtlType != ODT_BUTTON) return;

    RECT client;
    GetClientRect(item->hwndItem, &client);
    FaceText text{};
    // The button's window text is the sole link to its pictures, so painting picks up whatever
    // face SetButtonFace wrote last.
    int length = GetWindowText(item->hwndItem, text.data(), static_cast<int>(text.size()));
    HBITMAP picture = FaceHandle({text.data(), static_cast<size_t>(length > 0 ? length : 0)},
                                 (item->itemState & ODS_SELECTED) != 0);
    if (picture == 0) return;
    // A change of focus alone draws nothing: no focus rectangle on these.
    if ((item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0) return;

    HDC memory = CreateCompatibleDC(item->hDC);
    HGDIOBJ previous = SelectObject(memory, picture);
    if (previous != 0) {
        BitBlt(item->hDC, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        // The memory DC gets its own bitmap back before it is deleted, so the picture is no longer
        // selected anywhere and DeleteObject can release it later.
        SelectObject(memory, previous);
    }
    DeleteDC(memory);
}

// The two edit fields each reset just one button, and focus on any other window leaves both faces
// as they were.
void UpdateFacesForFocus(HWND focused) {
    if (focused == ChangeButton) {
        SetButtonFace(ChangeButton, Pictures[kChg2], Pictures[kChg1]);
        SetButtonFace(DoneButton, Pictures[kDon], Pictures[kDon1]);
    } else if (focused == DoneButton) {
        SetButtonFace(ChangeButton, Pictures[kChg], Pictures[kChg1]);
        SetButtonFace(DoneButton, Pictures[kDon2], Pictures[kDon1]);
    } else if (focused == RetypePasswordEdit) {
        SetButtonFace(ChangeButton, Pictures[kChg], Pictures[kChg1]);
    } else if (focused == OldPasswordEdit) {
        SetButtonFace(DoneButton, Pictures[kDon], Pictures[kDon1]);
    }
}

// A one-picture face shows the pressed picture even though the button's state is not selected, as
// when Enter started the change.
void ShowChangePressed() {
    SetButtonFace(ChangeButton, Pictures[kChg1]);
}

void ShowChangeReleased() {
    SetButtonFace(ChangeButton, Pictures[kChg]);
}

void ReleaseButtonFaces() {
    for (HBITMAP& picture : Pictures) {
        // Numbers below kFirstRealHandle are skipped. Clearing the entry afterwards means a second
        // call deletes nothing.
        if (picture >= kFirstRealHandle) DeleteObject(picture);
        picture = 0;
    }
}

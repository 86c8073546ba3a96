// The picture buttons: each button carries its pictures in its window text
// (a ButtonFace), and the painter copies the picture that fits its state.
#pragma once

#include <array>
#include <string_view>

#include <win16.h>

// A ButtonFace: "first,second,,,&+" with each handle written as a signed
// 16-bit decimal number, or "first" alone for a one-picture face.
inline constexpr int kMaxFaceText = 59;
using FaceText = std::array<char, kMaxFaceText + 1>;

FaceText FormatButtonFace(HBITMAP first, HBITMAP second);
FaceText FormatButtonFace(HBITMAP only);

// The picture handle a face text gives for the button's state: 0 when the
// text is not a face or names no picture.
HBITMAP FaceHandle(std::string_view face, bool pressed);

void LoadButtonFaces();
void SetButtonFace(HWND button, HBITMAP first, HBITMAP second);
void SetButtonFace(HWND button, HBITMAP only);

// The main window's answer to WM_DRAWITEM.
void FacePainter(const DRAWITEMSTRUCT* item);

// Gives ChangeButton and DoneButton the faces that go with the focus.
void UpdateFacesForFocus(HWND focused);

// ChangeButton's look around a change started with the Enter key.
void ShowChangePressed();
void ShowChangeReleased();

// Releases the pictures in the order they were loaded.
void ReleaseButtonFaces();

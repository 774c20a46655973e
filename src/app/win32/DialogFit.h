// Dialogs made from templates, brought to what they show at the font and scale
// the system gives them: a label too narrow for its text gets the text's width
// (what stands right of it on its line moves on when they would meet), a number
// field too narrow for the widest number it holds grows with its column, and
// what stands right of that column in its box moves on; boxes and the dialog grow
// to hold it all. Then the dialog is centred on its owner, within the screen.
#pragma once

#include <windows.h>

#include <initializer_list>

// numberFields: the edit fields that hold numbers up to widest.
void FitDialog(HWND dialog, std::initializer_list<int> numberFields = {}, const wchar_t* widest = nullptr);

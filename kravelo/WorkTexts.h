#pragma once
// The interface in two languages: the text table UiTexts (keys 0 to 28; 29
// to 39 stay empty) and every caption and hint of the main window.

// OptLanguage := 0, UiTexts and the window's texts in English.
void SetEnglishTexts();
// OptLanguage := 1, UiTexts and the window's texts in Romanian.
void SetRomanianTexts();

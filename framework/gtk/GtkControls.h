#pragma once

#include "framework/DialogTemplate.h"
#include "framework/gtk/WindowImpl.h"

namespace gtkafx {

// One control of a template, put into the dialog's client area in creation order.
void CreateControl(HWND dialog, const DialogItemTemplate& item, const DialogUnits& du);
// After the last control: the tab order and the controls' accessible labels.
void FinishControls(HWND dialog);
// '&' marks a mnemonic, "&&" a plain '&'; in GTK's own syntax.
std::string MnemonicText(const char* text);

}  // namespace gtkafx

#include "ui/CAboutBox.h"

#include "resources/resource.h"

CAboutBox::CAboutBox() : CDialog(IDD_ABOUTBOX) {}

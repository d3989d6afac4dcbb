#pragma once

// Where the volume ramp sends its title text: the main window.
class CTitleView {
public:
    virtual void ShowTitle(const char* text) = 0;

protected:
    ~CTitleView() = default;
};

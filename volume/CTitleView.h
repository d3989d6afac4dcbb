#pragma once

// Where the volume ramp sends the title text of each step it writes.
class CTitleView {
public:
    virtual void ShowTitle(const char* text) = 0;

protected:
    ~CTitleView() = default;
};

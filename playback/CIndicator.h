#pragma once

// What the sound switch shows while the sound is on: the main window's pattern.
class CIndicator {
public:
    virtual void Show() = 0;
    virtual void Hide() = 0;

protected:
    ~CIndicator() = default;
};
